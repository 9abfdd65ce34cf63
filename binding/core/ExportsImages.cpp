// Entry points of tov::Image and tov::ImageResources.

#include <map>

#include "tovBindingPointers.h"
#include "tovBindingTypes.h"

using tov::Image;
using tov::ImageResources;
using tov::Str;

namespace {

using ImageMap = std::map<Str, const Image*>;

// The members copy into the client's buffer as far as its size says; a null buffer that
// claims any room is refused rather than written through. A null, empty one is no error.
bool bufferUsable(const unsigned char* buffer, size_t bufferSize)
{
    // The size decides only when the buffer is null: null with size 0 passes, null with size 12 is
    // refused. A non-null buffer passes with any size, because its real length can't be checked
    // here.
    if (buffer || bufferSize == 0) return true;
    tovbind::raiseNullPointer(tovbind::pointerNullText<unsigned char>());
    return false;
}

// Stands between the entry point and the member of the same name, so that the buffer is checked
// before the image writes to it.
void getAsRgb(const Image& image, unsigned char* buffer, size_t bufferSize)
{
    // On refusal the member is not called and the function returns normally; the client learns of
    // it only through the error that bufferUsable raised.
    if (bufferUsable(buffer, bufferSize)) image.getAsRgb(buffer, bufferSize);
}

// Same check for the four-channel form; both wrappers share bufferUsable, so a null buffer is
// treated alike in the two.
void getAsRgba(const Image& image, unsigned char* buffer, size_t bufferSize)
{
    // The size is passed on unchanged, since the member uses it to limit how much it copies.
    if (bufferUsable(buffer, bufferSize)) image.getAsRgba(buffer, bufferSize);
}

}  // namespace

TOVB_NEW(new_Image__SWIG_0___, Image, ())
TOVB_NEW(new_Image__SWIG_1___, Image, (a0), const Image&)
TOVB_DELETE(delete_Image___, Image)
TOVB_METHOD(Image_getAsRgb___, Image, void, getAsRgb(self, a0, a1), unsigned char*, size_t)
TOVB_METHOD(Image_setFromRgb___, Image, void, self.setFromRgb(a0, a1, a2), const unsigned char*, unsigned int,
            unsigned int)
TOVB_METHOD(Image_getAsRgba___, Image, void, getAsRgba(self, a0, a1), unsigned char*, size_t)
TOVB_METHOD(Image_setFromRgba___, Image, void, self.setFromRgba(a0, a1, a2), const unsigned char*, unsigned int,
            unsigned int)
TOVB_METHOD(Image_clear___, Image, void, self.clear())
TOVB_METHOD(Image_Width_get___, Image, unsigned int, self.width())
TOVB_METHOD(Image_Height_get___, Image, unsigned int, self.height())
TOVB_METHOD(Image_ByteCount_get___, Image, unsigned int, self.byteCount())
TOVB_METHOD(Image_Version_get___, Image, unsigned int, self.version())
TOVB_METHOD(Image_HasTransparentPixels_get___, Image, bool, self.hasTransparentPixels())
TOVB_UPCAST(Image_SWIGUpcast___, Image, tov::RefCountedObject)

TOVB_NEW(new_ImageResources___, ImageResources, ())
TOVB_DELETE(delete_ImageResources___, ImageResources)
TOVB_METHOD(ImageResources_imageResource___, ImageResources, Image*, self.imageResource(a0), const Str&)
TOVB_METHOD(ImageResources_addImageResource___, ImageResources, void, self.addImageResource(a0, static_cast<Image*>(a1)),
            const Str&, void*)
TOVB_METHOD(ImageResources_allImageResources___, ImageResources, ImageMap, self.allImageResources())
TOVB_UPCAST(ImageResources_SWIGUpcast___, ImageResources, tov::RefCountedObject)
