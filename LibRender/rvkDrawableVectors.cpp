/*
 * Draws one shared triangle glyph for each pair of position and vector, turned along the vector,
 * scaled by its length and moved to the position. vectorMatrix computes this placement for the
 * render paths as well as for ray picking, so what is picked matches what is drawn. The glyph and
 * the vectors have to be set before rendering. Uploading buffers is optional, because the shader
 * path falls back to client memory for arrays that are not uploaded.
 */
#include "rvkDrawableVectors.h"

#include <cmath>

#include "rvkBufferObjectManaged.h"
#include "rvkDrawableGeo.h"
#include "rvkHitDetailDrawableVectors.h"
#include "rvkOpenGL.h"
#include "rvkOpenGLContext.h"
#include "rvkOpenGLError.h"
#include "rvkOpenGLFunctions.h"
#include "rvkOpenGLResourceManager.h"
#include "rvkPrimitiveSetIndexedUShort.h"
#include "rvkRay.h"
#include "rvkShaderProgram.h"
#include "rvkUniform.h"

namespace rvk {

DrawableVectors::DrawableVectors() : DrawableVectors(String(), String())
{
}

// Ray picking starts switched off, so rayIntersectCreateDetail reports no hit until it is enabled.
DrawableVectors::DrawableVectors(String vectorMatrixUniformName, String colorUniformName)
    : m_vectorMatrixUniformName(vectorMatrixUniformName),
      m_colorUniformName(colorUniformName),
      m_singleColor(Color3ub::WHITE),
      m_rayIntersectionEnabled(false)
{
}

DrawableVectors::~DrawableVectors()
{
    // Virtual dispatch in a destructor stops at this class anyway; the qualified name makes that
    // visible.
    DrawableVectors::releaseBufferObjectsGPU();
}

// Keeps the triangle set both inside the glyph and in m_glyphTriangles, so that drawing and
// uploading reach the 16-bit indices directly.
void DrawableVectors::setGlyph(Array<unsigned short>* triangles, const Array<Vector3<float>>* vertices)
{
    RVK_ASSERT(triangles);
    RVK_ASSERT(vertices);

    m_vectorGlyph = new DrawableGeo;
    m_glyphTriangles = new PrimitiveSetIndexedUShort(PT_TRIANGLES);
    m_glyphTriangles->setIndices(triangles);
    m_vectorGlyph->setVertexArray(vertices);
    m_vectorGlyph->addPrimitiveSet(m_glyphTriangles.p());
    // Comes after the positions and the set are in place, as the normals are computed from both.
    m_vectorGlyph->computeNormals();
    m_vectorGlyph->setRenderMode(DrawableGeo::BUFFER_OBJECTS);

    m_glyphBoundingBox.reset();
    m_glyphBoundingBox.add(*vertices);

    // Any existing buffers hold the previous glyph, and the upload skips buffers that are already
    // uploaded, so they must be dropped here.
    releaseBufferObjectsGPU();
}

// Entry i of both arrays describes one glyph: where it stands, and its direction and length. The
// arrays must therefore be equally long, and neither may be empty.
void DrawableVectors::setVectors(const Array<Vector3<float>>* vertexArray, const Array<Vector3<float>>* vectorArray)
{
    RVK_ASSERT(vertexArray && vectorArray);
    RVK_ASSERT(vertexArray->size() && vectorArray->size());
    RVK_ASSERT(vertexArray->size() == vectorArray->size());

    m_vertexArray = vertexArray;
    m_vectorArray = vectorArray;
    m_boundingBox.add(*vertexArray);
}

// Null goes back to the single colour for all vectors. Otherwise one colour per vector is needed,
// which render checks at draw time.
void DrawableVectors::setColors(const Array<Color3f>* vectorColors)
{
    m_colorArray = vectorColors;
}

// Scaling takes effect only while both arguments are set. The reference points are read by vector
// index, so one is needed for each vector.
void DrawableVectors::setPositionScaling(const Array<Vector3<float>>* referencePoints, const UniformFloat* scalingFactor)
{
    m_scalingReferencePoints = referencePoints;
    m_scalingFactor = scalingFactor;
}

size_t DrawableVectors::vectorCount() const
{
    const size_t count = m_vertexArray->size();
    RVK_ASSERT(m_vertexArray->size() == m_vectorArray->size());
    return count;
}

// Builds a matrix that takes the glyph's +Z axis onto the vector and scales evenly by its length,
// so a glyph one unit long along +Z spans the vector exactly. The result is stored column by
// column: three columns of scaled rotation, then the position.
void DrawableVectors::vectorMatrix(size_t vectorIndex, Matrix4<float>* matrix) const
{
    RVK_ASSERT(matrix);
    const Vector3<double> v(m_vectorArray->get(vectorIndex));
    Vector3<double> p(m_vertexArray->get(vectorIndex));
    const double s = v.length();

    if (m_scalingReferencePoints.notNull() && m_scalingFactor.notNull())
    {
        const Vector3<double> r(m_scalingReferencePoints->get(vectorIndex));
        const double f = m_scalingFactor->floatPtr()[0];
        // Moves the position along the line from its reference point: with the reference at 1, the
        // position at 3 and a factor of 2 it lands at 5. A factor of 1 changes nothing, and the
        // glyph's own size is not affected.
        p = r + (p - r) * f;
    }

    // The unnormalized quaternion turning +Z onto the vector's direction; a half turn about Y
    // for vectors along -Z. A zero vector keeps the identity rotation, which its zero length
    // then scales away, instead of dividing by that length.
    double x = 0.0, y = 0.0, z = 0.0, w = 1.0;
    // In this case +Z and the direction would cancel in the sum below and leave a zero quaternion
    // without an axis.
    if (v.z() < 0.0 && std::fabs(v.x()) < 1e-10 && std::fabs(v.y()) < 1e-10)
    {
        x = 0.0, y = 1.0, z = 0.0, w = 0.0;
    }
    else if (s > 0.0)
    {
        const Vector3<double> u = v / s;
        // The sum of two unit vectors points halfway between them. Its cross and dot product with
        // u are the sine part and cosine of half the turning angle, both times the length of h,
        // which is just what a quaternion needs up to scale.
        const Vector3<double> h = Vector3<double>::Z_AXIS + u;
        const Vector3<double> axis = h.cross(u);
        x = axis.x(), y = axis.y(), z = axis.z();
        w = h.dot(u);
    }

    const double n = x * x + y * y + z * z + w * w;
    // Dividing by the squared length here normalizes the quaternion without a square root.
    const double k = n > 0.0 ? 2.0 / n : 0.0;
    const double xx = x * x * k, yy = y * y * k, zz = z * z * k;
    const double xy = x * y * k, xz = x * z * k, yz = y * z * k;
    const double wx = w * x * k, wy = w * y * k, wz = w * z * k;

    float* m = matrix->ptr();
    // For the vector (2,0,0) the quaternion is (0,1,0) with w = 1, so k = 1, yy = 1 and wy = 1.
    // The third column becomes (2,0,0): the glyph's +Z axis now points along X with length 2.
    m[0] = static_cast<float>(s * (1.0 - (yy + zz)));
    m[1] = static_cast<float>(s * (xy + wz));
    m[2] = static_cast<float>(s * (xz - wy));
    m[3] = 0.0f;
    m[4] = static_cast<float>(s * (xy - wz));
    m[5] = static_cast<float>(s * (1.0 - (xx + zz)));
    m[6] = static_cast<float>(s * (yz + wx));
    m[7] = 0.0f;
    m[8] = static_cast<float>(s * (xz + wy));
    m[9] = static_cast<float>(s * (yz - wx));
    m[10] = static_cast<float>(s * (1.0 - (xx + yy)));
    m[11] = 0.0f;
    m[12] = static_cast<float>(p.x());
    m[13] = static_cast<float>(p.y());
    m[14] = static_cast<float>(p.z());
    m[15] = 1.0f;
}

// Draws with the shader program, which must already be in use, feeding positions to attribute 0
// and normals to attribute 2. The glyph arrays are bound once; per vector only the matrix and, if
// given, the colour change.
void DrawableVectors::render(OpenGLContext* oglContext, ShaderProgram* shaderProgram, const MatrixState&,
                             const ClipPlaneSet*)
{
    RVK_ASSERT(oglContext);
    RVK_ASSERT(shaderProgram);
    RVK_ASSERT(shaderProgram->isProgramUsed(oglContext));
    RVK_ASSERT(m_vertexArray->size() == m_vectorArray->size());
    RVK_ASSERT(m_colorArray.isNull() || (m_colorArray->size() == m_vectorArray->size()));
    RVK_ASSERT(m_vectorGlyph.notNull());
    RVK_ASSERT(m_vectorGlyph->primitiveSetCount() == 1);

    OpenGLFunctions* gl = oglContext->functions();

    // The last argument of vertexAttribPointer is an offset while a buffer is bound and a memory
    // address otherwise. So null goes with the buffer, and the client pointer needs binding 0
    // first. The call records the current binding, hence the bind must precede it.
    const auto bindArray = [&](const BufferObjectManaged* buffer, GLuint attribute, const void* clientData) {
        if (buffer && buffer->isUploaded())
        {
            buffer->bindBuffer(oglContext);
            gl->vertexAttribPointer(attribute, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
        }
        else
        {
            gl->bindBuffer(GL_ARRAY_BUFFER, 0);
            gl->vertexAttribPointer(attribute, 3, GL_FLOAT, GL_FALSE, 0, clientData);
        }
        gl->enableVertexAttribArray(attribute);
    };
    const Array<Vector3<float>>* glyphVertices = m_vectorGlyph->vertexArray();
    const Array<Vector3<float>>* glyphNormals = m_vectorGlyph->normalArray();
    bindArray(m_vertexBufferObject.p(), 0, glyphVertices ? glyphVertices->ptr() : nullptr);
    bindArray(m_normalBufferObject.p(), 2, glyphNormals ? glyphNormals->ptr() : nullptr);

    const void* indexPointer = nullptr;
    if (m_indexBufferObject.notNull() && m_indexBufferObject->isUploaded())
    {
        m_indexBufferObject->bindBuffer(oglContext);
    }
    else
    {
        // The same rule holds for indices: with an element buffer bound, the null pointer means
        // offset zero; without one, drawing needs the address of the array.
        gl->bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        indexPointer = m_glyphTriangles->indices() ? m_glyphTriangles->indices()->ptr() : nullptr;
    }

    const int vectorMatrixUniformLocation = shaderProgram->uniformLocation(m_vectorMatrixUniformName.toStdString().c_str());
    const int colorUniformLocation = shaderProgram->uniformLocation(m_colorUniformName.toStdString().c_str());
    // A uniform that the linked program does not use has no location, so the shader has to make
    // use of both.
    RVK_ASSERT(vectorMatrixUniformLocation != -1);
    RVK_ASSERT(colorUniformLocation != -1);

    const GLuint minIndex = m_glyphTriangles->minIndex();
    const GLuint maxIndex = m_glyphTriangles->maxIndex();
    const GLsizei indexCount = static_cast<GLsizei>(m_glyphTriangles->indexCount());

    // A uniform keeps its value between draws, so the single colour is set once before the loop.
    if (m_colorArray.isNull()) gl->uniform3fv(colorUniformLocation, 1, m_singleColor.ptr());
    const size_t count = vectorCount();
    Matrix4<float> matrix;
    for (size_t i = 0; i < count; ++i)
    {
        vectorMatrix(i, &matrix);
        gl->uniformMatrix4fv(vectorMatrixUniformLocation, 1, GL_FALSE, matrix.ptr());
        if (m_colorArray.notNull()) gl->uniform3fv(colorUniformLocation, 1, m_colorArray->get(i).ptr());
        if (indexCount > 0)
        {
            gl->drawRangeElements(GL_TRIANGLES, minIndex, maxIndex, indexCount, GL_UNSIGNED_SHORT, indexPointer);
        }
    }

    // Enabled attribute arrays are state that outlasts this call; left on, later draws could read
    // the glyph's arrays.
    gl->disableVertexAttribArray(0);
    gl->disableVertexAttribArray(2);
    OpenGLError::checkErrors(oglContext, RVK_CODE_LOCATION);
}

// The common frame of both fixed-function paths: it sets the state, then places, colours and draws
// one glyph per vector, leaving the drawing itself to the callback. The context must offer the
// fixed functions.
template <typename DrawGlyph>
void DrawableVectors::renderGlyphPerVector(OpenGLContext* oglContext, DrawGlyph drawGlyph)
{
    RVK_ASSERT(oglContext);
    RVK_ASSERT(m_vertexArray->size() == m_vectorArray->size());
    RVK_ASSERT(m_vectorGlyph.notNull());
    OpenGLFixedFunctions* glff = oglContext->functions()->fixedFunctions();
    RVK_ASSERT(glff);
    OpenGLFunctions* gl = oglContext->functions();

    // The matrix scales by the vector's length, which would also change the length of the normals
    // and with it the lighting.
    gl->enable(GL_NORMALIZE);
    // Set before the enable, so that the colour does not start to drive material parameters under
    // an older setting.
    glff->colorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    gl->enable(GL_COLOR_MATERIAL);
    if (m_colorArray.isNull()) glff->color3fv(m_singleColor.ptr());

    const size_t count = vectorCount();
    Matrix4<float> matrix;
    for (size_t i = 0; i < count; ++i)
    {
        vectorMatrix(i, &matrix);
        // Saving and restoring around each glyph keeps one placement from multiplying into the
        // next.
        glff->pushMatrix();
        glff->multMatrixf(matrix.ptr());
        if (m_colorArray.notNull()) glff->color3fv(m_colorArray->get(i).ptr());
        drawGlyph();
        glff->popMatrix();
    }

    gl->disable(GL_NORMALIZE);
    OpenGLError::checkErrors(oglContext, RVK_CODE_LOCATION);
}

void DrawableVectors::renderFixedFunction(OpenGLContext* oglContext, const MatrixState& matrixState,
                                          const ClipPlaneSet*)
{
    renderGlyphPerVector(oglContext, [&] { m_vectorGlyph->renderFixedFunction(oglContext, matrixState, nullptr); });
}

void DrawableVectors::renderImmediateMode(OpenGLContext* oglContext, const MatrixState& matrixState,
                                          const ClipPlaneSet*)
{
    renderGlyphPerVector(oglContext, [&] { m_vectorGlyph->renderImmediateMode(oglContext, matrixState, nullptr); });
}

// Uploads the glyph's positions, normals and indices. The vectors and colours stay in client
// memory, since they reach the shader as uniforms. Buffers already uploaded are kept, so repeated
// calls do no further upload until the buffers are released.
void DrawableVectors::createUploadBufferObjectsGPU(OpenGLContext* oglContext)
{
    RVK_ASSERT(oglContext);
    if (m_vertexArray->size() == 0 || m_vectorGlyph.isNull() || m_glyphTriangles.isNull()) return;

    OpenGLResourceManager* resourceManager = oglContext->resourceManager();
    const auto upload = [&](ref<BufferObjectManaged>* buffer, const Array<Vector3<float>>* data) {
        if (buffer->notNull() && (*buffer)->isUploaded()) return;
        // A glyph without this data gets no buffer, and render then takes the client path for that
        // attribute.
        if (!data || data->size() == 0) return;
        *buffer = resourceManager->getOrCreateManagedBufferObject(oglContext, GL_ARRAY_BUFFER,
                                                                  data->size() * sizeof(Vector3<float>), data->ptr());
    };
    upload(&m_vertexBufferObject, m_vectorGlyph->vertexArray());
    upload(&m_normalBufferObject, m_vectorGlyph->normalArray());

    if (m_indexBufferObject.notNull() && m_indexBufferObject->isUploaded()) return;
    const Array<unsigned short>* indices = m_glyphTriangles->indices();
    if (indices && indices->size() > 0)
    {
        m_indexBufferObject = resourceManager->getOrCreateManagedBufferObject(
            oglContext, GL_ELEMENT_ARRAY_BUFFER, indices->size() * sizeof(unsigned short), indices->ptr());
        OpenGLError::checkErrors(oglContext, RVK_CODE_LOCATION);
    }
}

// Also releases the glyph's own buffers, which are separate from the three held here. Rendering
// still works afterwards from client memory.
void DrawableVectors::releaseBufferObjectsGPU()
{
    m_vertexBufferObject = nullptr;
    m_normalBufferObject = nullptr;
    m_indexBufferObject = nullptr;
    if (m_vectorGlyph.notNull()) m_vectorGlyph->releaseBufferObjectsGPU();
}

// Counts what is drawn, not what is stored: a glyph of 8 vertices with 100 vectors gives 800.
// Without a glyph the result is zero, and the vector arrays are not touched.
size_t DrawableVectors::vertexCount() const
{
    return m_vectorGlyph.isNull() ? 0 : m_vectorGlyph->vertexCount() * vectorCount();
}

size_t DrawableVectors::triangleCount() const
{
    return m_vectorGlyph.isNull() ? 0 : m_vectorGlyph->triangleCount() * vectorCount();
}

size_t DrawableVectors::faceCount() const
{
    return m_vectorGlyph.isNull() ? 0 : m_vectorGlyph->faceCount() * vectorCount();
}

// Finds the nearest hit among the glyphs by moving the ray into each glyph's own coordinates, so
// the glyph geometry itself is never transformed. The detail names the index of the vector, not a
// face of the glyph.
bool DrawableVectors::rayIntersectCreateDetail(const Ray& ray, Vector3<double>* intersectionPoint,
                                               ref<HitDetail>* hitDetail) const
{
    if (!m_rayIntersectionEnabled) return false;
    RVK_ASSERT(intersectionPoint);

    bool anyHit = false;
    double bestDistanceSquared = 1e30;
    const size_t count = vectorCount();
    Matrix4<float> matrix;
    for (size_t i = 0; i < count; ++i)
    {
        vectorMatrix(i, &matrix);
        Matrix4<double> m;
        for (int e = 0; e < 16; ++e) m.ptr()[e] = matrix.ptr()[e];

        // A glyph without extent (a zero vector) has no inverse placement and cannot be hit.
        bool invertible = false;
        const Matrix4<double> inverse = m.getInverted(&invertible);
        if (!invertible) continue;

        // The box test is cheap and rules out glyphs away from the ray before their triangles are
        // tested.
        if (!ray.boxIntersect(m_glyphBoundingBox.getTransformed(m), nullptr)) continue;

        ref<Ray> glyphRay = ray.getTransformed(inverse);
        Vector3<double> glyphPoint;
        if (!m_vectorGlyph->rayIntersect(*glyphRay, &glyphPoint, nullptr, nullptr)) continue;

        // Distances can be compared only after the way back, as each glyph space has its own
        // scale: one unit inside a glyph for a vector of length 2 is two units here.
        glyphPoint.transformPoint(m);
        const double distanceSquared = glyphPoint.pointDistanceSquared(ray.origin());
        if (distanceSquared < bestDistanceSquared)
        {
            bestDistanceSquared = distanceSquared;
            *intersectionPoint = glyphPoint;
            anyHit = true;
            if (hitDetail) *hitDetail = new HitDetailDrawableVectors(i);
        }
    }
    return anyHit;
}

}  // namespace rvk
