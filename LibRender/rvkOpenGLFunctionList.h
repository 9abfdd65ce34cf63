/*
 * Keeps the signature of each table entry in one row, from which the declarations and the
 * definitions are generated. The table header expands the rows to pure virtual functions, the GLEW
 * header to overrides, and the GLEW source to bodies that call the third column with the fifth.
 * The row for enable thus becomes virtual void enable(GLenum cap) = 0 and later a body returning
 * glEnable(cap). The parentheses around the last two columns keep their commas inside one macro
 * argument. Argument names must match the parameter names, in the order the GL function expects,
 * since the forward passes them on unchanged.
 */
#pragma once

// The forwarding entries of the function tables, in slot order. Each row is
// X(result type, table name, GL function, parameter list, argument list).

#define RVK_GL_FUNCTIONS(X) \
    X(void, disable, glDisable, (GLenum cap), (cap)) \
    X(void, enable, glEnable, (GLenum cap), (cap)) \
    X(GLenum, getError, glGetError, (), ()) \
    X(GLboolean, isEnabled, glIsEnabled, (GLenum cap), (cap)) \
    X(void, getIntegerv, glGetIntegerv, (GLenum pname, GLint* data), (pname, data)) \
    X(void, viewport, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height)) \
    X(void, clearColor, glClearColor, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha), (red, green, blue, alpha)) \
    X(void, clearDepth, glClearDepth, (GLdouble depth), (depth)) \
    X(void, stencilMask, glStencilMask, (GLuint mask), (mask)) \
    X(void, clearStencil, glClearStencil, (GLint s), (s)) \
    X(void, scissor, glScissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height)) \
    X(void, clear, glClear, (GLbitfield mask), (mask)) \
    X(void, drawBuffer, glDrawBuffer, (GLenum buf), (buf)) \
    X(void, drawBuffers, glDrawBuffers, (GLsizei n, const GLenum* bufs), (n, bufs)) \
    X(void, vertexAttribPointer, glVertexAttribPointer, (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void* pointer), (index, size, type, normalized, stride, pointer)) \
    X(void, enableVertexAttribArray, glEnableVertexAttribArray, (GLuint index), (index)) \
    X(void, disableVertexAttribArray, glDisableVertexAttribArray, (GLuint index), (index)) \
    X(void, drawArrays, glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count)) \
    X(void, drawElements, glDrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices), (mode, count, type, indices)) \
    X(void, drawRangeElements, glDrawRangeElements, (GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type, const void* indices), (mode, start, end, count, type, indices)) \
    X(void, uniform1f, glUniform1f, (GLint location, GLfloat v0), (location, v0)) \
    X(void, uniform1i, glUniform1i, (GLint location, GLint v0), (location, v0)) \
    X(void, uniform1fv, glUniform1fv, (GLint location, GLsizei count, const GLfloat* value), (location, count, value)) \
    X(void, uniform1iv, glUniform1iv, (GLint location, GLsizei count, const GLint* value), (location, count, value)) \
    X(void, uniform2fv, glUniform2fv, (GLint location, GLsizei count, const GLfloat* value), (location, count, value)) \
    X(void, uniform3fv, glUniform3fv, (GLint location, GLsizei count, const GLfloat* value), (location, count, value)) \
    X(void, uniform4fv, glUniform4fv, (GLint location, GLsizei count, const GLfloat* value), (location, count, value)) \
    X(void, uniformMatrix3fv, glUniformMatrix3fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value), (location, count, transpose, value)) \
    X(void, uniformMatrix4fv, glUniformMatrix4fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value), (location, count, transpose, value)) \
    X(void, bindBuffer, glBindBuffer, (GLenum target, GLuint buffer), (target, buffer)) \
    X(void, genBuffers, glGenBuffers, (GLsizei n, GLuint* buffers), (n, buffers)) \
    X(void, deleteBuffers, glDeleteBuffers, (GLsizei n, const GLuint* buffers), (n, buffers)) \
    X(void, bufferData, glBufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage), (target, size, data, usage)) \
    X(GLuint, createShader, glCreateShader, (GLenum type), (type)) \
    X(void, deleteShader, glDeleteShader, (GLuint shader), (shader)) \
    X(void, shaderSource, glShaderSource, (GLuint shader, GLsizei count, const GLchar* const* string, const GLint* length), (shader, count, string, length)) \
    X(void, compileShader, glCompileShader, (GLuint shader), (shader)) \
    X(GLboolean, isShader, glIsShader, (GLuint shader), (shader)) \
    X(void, getShaderInfoLog, glGetShaderInfoLog, (GLuint shader, GLsizei bufSize, GLsizei* length, GLchar* infoLog), (shader, bufSize, length, infoLog)) \
    X(void, getShaderiv, glGetShaderiv, (GLuint shader, GLenum pname, GLint* params), (shader, pname, params)) \
    X(GLuint, createProgram, glCreateProgram, (), ()) \
    X(void, deleteProgram, glDeleteProgram, (GLuint program), (program)) \
    X(void, attachShader, glAttachShader, (GLuint program, GLuint shader), (program, shader)) \
    X(void, linkProgram, glLinkProgram, (GLuint program), (program)) \
    X(void, validateProgram, glValidateProgram, (GLuint program), (program)) \
    X(GLboolean, isProgram, glIsProgram, (GLuint program), (program)) \
    X(void, useProgram, glUseProgram, (GLuint program), (program)) \
    X(void, getProgramInfoLog, glGetProgramInfoLog, (GLuint program, GLsizei bufSize, GLsizei* length, GLchar* infoLog), (program, bufSize, length, infoLog)) \
    X(void, getProgramiv, glGetProgramiv, (GLuint program, GLenum pname, GLint* params), (program, pname, params)) \
    X(GLint, getUniformLocation, glGetUniformLocation, (GLuint program, const GLchar* name), (program, name)) \
    X(void, getActiveUniform, glGetActiveUniform, (GLuint program, GLuint index, GLsizei bufSize, GLsizei* length, GLint* size, GLenum* type, GLchar* name), (program, index, bufSize, length, size, type, name)) \
    X(GLint, getAttribLocation, glGetAttribLocation, (GLuint program, const GLchar* name), (program, name)) \
    X(void, bindAttribLocation, glBindAttribLocation, (GLuint program, GLuint index, const GLchar* name), (program, index, name)) \
    X(void, genTextures, glGenTextures, (GLsizei n, GLuint* textures), (n, textures)) \
    X(void, deleteTextures, glDeleteTextures, (GLsizei n, const GLuint* textures), (n, textures)) \
    X(void, texImage2D, glTexImage2D, (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border, GLenum format, GLenum type, const void* pixels), (target, level, internalformat, width, height, border, format, type, pixels)) \
    X(void, generateMipmap, glGenerateMipmap, (GLenum target), (target)) \
    X(void, texParameteri, glTexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param)) \
    X(void, texParameterfv, glTexParameterfv, (GLenum target, GLenum pname, const GLfloat* params), (target, pname, params)) \
    X(void, bindTexture, glBindTexture, (GLenum target, GLuint texture), (target, texture)) \
    X(void, activeTexture, glActiveTexture, (GLenum texture), (texture)) \
    X(void, readPixels, glReadPixels, (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels), (x, y, width, height, format, type, pixels)) \
    X(void, pixelStorei, glPixelStorei, (GLenum pname, GLint param), (pname, param)) \
    X(void, blendFunc, glBlendFunc, (GLenum sfactor, GLenum dfactor), (sfactor, dfactor)) \
    X(void, blendFuncSeparate, glBlendFuncSeparate, (GLenum sfactorRGB, GLenum dfactorRGB, GLenum sfactorAlpha, GLenum dfactorAlpha), (sfactorRGB, dfactorRGB, sfactorAlpha, dfactorAlpha)) \
    X(void, blendEquation, glBlendEquation, (GLenum mode), (mode)) \
    X(void, blendEquationSeparate, glBlendEquationSeparate, (GLenum modeRGB, GLenum modeAlpha), (modeRGB, modeAlpha)) \
    X(void, blendColor, glBlendColor, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha), (red, green, blue, alpha)) \
    X(void, depthFunc, glDepthFunc, (GLenum func), (func)) \
    X(void, depthMask, glDepthMask, (GLboolean flag), (flag)) \
    X(void, colorMask, glColorMask, (GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha), (red, green, blue, alpha)) \
    X(void, cullFace, glCullFace, (GLenum mode), (mode)) \
    X(void, frontFace, glFrontFace, (GLenum mode), (mode)) \
    X(void, lineWidth, glLineWidth, (GLfloat width), (width)) \
    X(void, pointSize, glPointSize, (GLfloat size), (size)) \
    X(void, pointParameteri, glPointParameteri, (GLenum pname, GLint param), (pname, param)) \
    X(void, polygonMode, glPolygonMode, (GLenum face, GLenum mode), (face, mode)) \
    X(void, polygonOffset, glPolygonOffset, (GLfloat factor, GLfloat units), (factor, units)) \
    X(void, stencilFunc, glStencilFunc, (GLenum func, GLint ref, GLuint mask), (func, ref, mask)) \
    X(void, stencilOp, glStencilOp, (GLenum fail, GLenum zfail, GLenum zpass), (fail, zfail, zpass)) \
    X(void, genRenderbuffers, glGenRenderbuffers, (GLsizei n, GLuint* renderbuffers), (n, renderbuffers)) \
    X(void, deleteRenderbuffers, glDeleteRenderbuffers, (GLsizei n, const GLuint* renderbuffers), (n, renderbuffers)) \
    X(void, bindRenderbuffer, glBindRenderbuffer, (GLenum target, GLuint renderbuffer), (target, renderbuffer)) \
    X(void, renderbufferStorage, glRenderbufferStorage, (GLenum target, GLenum internalformat, GLsizei width, GLsizei height), (target, internalformat, width, height)) \
    X(void, renderbufferStorageMultisample, glRenderbufferStorageMultisample, (GLenum target, GLsizei samples, GLenum internalformat, GLsizei width, GLsizei height), (target, samples, internalformat, width, height)) \
    X(void, genFramebuffers, glGenFramebuffers, (GLsizei n, GLuint* framebuffers), (n, framebuffers)) \
    X(void, deleteFramebuffers, glDeleteFramebuffers, (GLsizei n, const GLuint* framebuffers), (n, framebuffers)) \
    X(void, framebufferRenderbuffer, glFramebufferRenderbuffer, (GLenum target, GLenum attachment, GLenum renderbuffertarget, GLuint renderbuffer), (target, attachment, renderbuffertarget, renderbuffer)) \
    X(void, framebufferTexture2D, glFramebufferTexture2D, (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level), (target, attachment, textarget, texture, level)) \
    X(void, bindFramebuffer, glBindFramebuffer, (GLenum target, GLuint framebuffer), (target, framebuffer)) \
    X(GLenum, checkFramebufferStatus, glCheckFramebufferStatus, (GLenum target), (target)) \
    X(void, blitFramebuffer, glBlitFramebuffer, (GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1, GLint dstX0, GLint dstY0, GLint dstX1, GLint dstY1, GLbitfield mask, GLenum filter), (srcX0, srcY0, srcX1, srcY1, dstX0, dstY0, dstX1, dstY1, mask, filter)) \
    X(void, vertexAttribIPointer, glVertexAttribIPointer, (GLuint index, GLint size, GLenum type, GLsizei stride, const void* pointer), (index, size, type, stride, pointer)) \
    X(void, texImage2DMultisample, glTexImage2DMultisample, (GLenum target, GLsizei samples, GLenum internalformat, GLsizei width, GLsizei height, GLboolean fixedsamplelocations), (target, samples, internalformat, width, height, fixedsamplelocations))

// These rows form a table of their own because its object is created only when the capabilities
// report fixed-function support; otherwise fixedFunctions() returns null. The forwards keep no
// nesting count, so callers must balance begin with end and the push entries with their pops.
// Between begin and end GL does not allow glGetError, so error checks belong after end. The matrix
// entries read sixteen values in column-major order through a bare pointer. The last row calls a
// GLU function, not a GL one, which is why the GLEW source includes the GLU header. Only the last
// row goes without a line continuation.
#define RVK_GL_FIXED_FUNCTIONS(X) \
    X(void, begin, glBegin, (GLenum mode), (mode)) \
    X(void, end, glEnd, (), ()) \
    X(void, vertex3f, glVertex3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z)) \
    X(void, vertex3fv, glVertex3fv, (const GLfloat* v), (v)) \
    X(void, normal3fv, glNormal3fv, (const GLfloat* v), (v)) \
    X(void, color3ubv, glColor3ubv, (const GLubyte* v), (v)) \
    X(void, color3f, glColor3f, (GLfloat red, GLfloat green, GLfloat blue), (red, green, blue)) \
    X(void, color3fv, glColor3fv, (const GLfloat* v), (v)) \
    X(void, color4f, glColor4f, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha), (red, green, blue, alpha)) \
    X(void, color4fv, glColor4fv, (const GLfloat* v), (v)) \
    X(void, texCoord2fv, glTexCoord2fv, (const GLfloat* v), (v)) \
    X(void, lightModeli, glLightModeli, (GLenum pname, GLint param), (pname, param)) \
    X(void, lightModelfv, glLightModelfv, (GLenum pname, const GLfloat* params), (pname, params)) \
    X(void, materialf, glMaterialf, (GLenum face, GLenum pname, GLfloat param), (face, pname, param)) \
    X(void, materialfv, glMaterialfv, (GLenum face, GLenum pname, const GLfloat* params), (face, pname, params)) \
    X(void, texEnvi, glTexEnvi, (GLenum target, GLenum pname, GLint param), (target, pname, param)) \
    X(void, texGeniv, glTexGeniv, (GLenum coord, GLenum pname, const GLint* params), (coord, pname, params)) \
    X(void, clipPlane, glClipPlane, (GLenum plane, const GLdouble* equation), (plane, equation)) \
    X(void, shadeModel, glShadeModel, (GLenum mode), (mode)) \
    X(void, lightfv, glLightfv, (GLenum light, GLenum pname, const GLfloat* params), (light, pname, params)) \
    X(void, lightf, glLightf, (GLenum light, GLenum pname, GLfloat param), (light, pname, param)) \
    X(void, vertexPointer, glVertexPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer), (size, type, stride, pointer)) \
    X(void, normalPointer, glNormalPointer, (GLenum type, GLsizei stride, const void* pointer), (type, stride, pointer)) \
    X(void, texCoordPointer, glTexCoordPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer), (size, type, stride, pointer)) \
    X(void, colorPointer, glColorPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer), (size, type, stride, pointer)) \
    X(void, enableClientState, glEnableClientState, (GLenum array), (array)) \
    X(void, disableClientState, glDisableClientState, (GLenum array), (array)) \
    X(void, colorMaterial, glColorMaterial, (GLenum face, GLenum mode), (face, mode)) \
    X(void, lineStipple, glLineStipple, (GLint factor, GLushort pattern), (factor, pattern)) \
    X(void, matrixMode, glMatrixMode, (GLenum mode), (mode)) \
    X(void, loadIdentity, glLoadIdentity, (), ()) \
    X(void, loadMatrixf, glLoadMatrixf, (const GLfloat* m), (m)) \
    X(void, loadMatrixd, glLoadMatrixd, (const GLdouble* m), (m)) \
    X(void, multMatrixf, glMultMatrixf, (const GLfloat* m), (m)) \
    X(void, pushMatrix, glPushMatrix, (), ()) \
    X(void, popMatrix, glPopMatrix, (), ()) \
    X(void, ortho, glOrtho, (GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear, GLdouble zFar), (left, right, bottom, top, zNear, zFar)) \
    X(void, pushAttrib, glPushAttrib, (GLbitfield mask), (mask)) \
    X(void, popAttrib, glPopAttrib, (), ()) \
    X(void, pushClientAttrib, glPushClientAttrib, (GLbitfield mask), (mask)) \
    X(void, popClientAttrib, glPopClientAttrib, (), ()) \
    X(GLint, build2DMipmaps, gluBuild2DMipmaps, (GLenum target, GLint internalFormat, GLsizei width, GLsizei height, GLenum format, GLenum type, const void* data), (target, internalFormat, width, height, format, type, data))

// The object for these rows is created on every successful initialisation, with or without
// fixed-function support. mapBufferRange takes its offset and length in bytes and returns null on
// failure, so the result needs a test before use; the pointer is valid only until unmapBuffer is
// called for that buffer. unmapBuffer returns GL_FALSE when the buffer contents were lost while
// mapped, in which case the data has to be written again. mapBufferRange came with GL 3.0, and the
// forward does not test whether the entry point was loaded.
#define RVK_GL_AUX_FUNCTIONS(X) \
    X(void, getDoublev, glGetDoublev, (GLenum pname, GLdouble* data), (pname, data)) \
    X(void*, mapBufferRange, glMapBufferRange, (GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access), (target, offset, length, access)) \
    X(GLboolean, unmapBuffer, glUnmapBuffer, (GLenum target), (target))
