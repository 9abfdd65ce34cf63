#pragma once

// Type names of the classes that cross the result-file library's boundary, as the null-argument
// and null-handle texts spell them.

#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "Block.h"
#include "Case.h"
#include "Database.h"
#include "ElementBlock.h"
#include "File.h"
#include "File_p.h"
#include "GeometryBlock.h"
#include "GeometryInfoBlock.h"
#include "Log_p.h"
#include "NodeBlock.h"
#include "ResultBlock.h"
#include "ResultValuesBlock.h"
#include "StateInfoBlock.h"
#include "TransformationResultBlock.h"
#include "TransformationResultValuesBlock.h"
#include "WQFxComponent.h"
#include "tovBindingRuntime.h"
#include "tovImage.h"
#include "tovMat4d.h"
#include "tovPropertySet.h"
#include "tovStr.h"
#include "tovVectors.h"

namespace tovbind {

TOVB_TYPE_NAME(tov::Str, "tov::Str")
TOVB_TYPE_NAME(tov::RefCountedObject, "tov::RefCountedObject")
TOVB_TYPE_NAME(tov::PropertySet, "tov::PropertySet")
TOVB_TYPE_NAME(tov::Vec3f, "tov::Vec3f")
TOVB_TYPE_NAME(tov::Mat4d, "tov::Mat4d")
TOVB_TYPE_NAME(std::vector<int>, "std::vector< int >")
TOVB_TYPE_NAME(std::vector<float>, "std::vector< float >")
TOVB_TYPE_NAME(std::vector<tov::Vec3f>, "std::vector< tov::Vec3f >")
TOVB_TYPE_NAME(std::vector<tov::wqfx::ElementBlock::ElementType>,
               "std::vector< tov::wqfx::ElementBlock::ElementType >")
TOVB_TYPE_NAME(tov::wqfx::WQFxComponent, "tov::wqfx::WQFxComponent")
TOVB_TYPE_NAME(tov::wqfx::FileSettings, "tov::wqfx::FileSettings")
TOVB_TYPE_NAME(tov::wqfx::File, "tov::wqfx::File")
TOVB_TYPE_NAME(tov::wqfx::Database, "tov::wqfx::Database")
TOVB_TYPE_NAME(tov::wqfx::Case, "tov::wqfx::Case")
TOVB_TYPE_NAME(tov::wqfx::Block, "tov::wqfx::Block")
TOVB_TYPE_NAME(tov::wqfx::ElementBlock, "tov::wqfx::ElementBlock")
TOVB_TYPE_NAME(tov::wqfx::NodeBlock, "tov::wqfx::NodeBlock")
TOVB_TYPE_NAME(tov::wqfx::GeometryBlock, "tov::wqfx::GeometryBlock")
TOVB_TYPE_NAME(tov::wqfx::GeometryInfoBlock, "tov::wqfx::GeometryInfoBlock")
TOVB_TYPE_NAME(tov::wqfx::ResultBlock, "tov::wqfx::ResultBlock")
TOVB_TYPE_NAME(tov::wqfx::ResultValuesBlock, "tov::wqfx::ResultValuesBlock")
TOVB_TYPE_NAME(tov::wqfx::StateInfoBlock, "tov::wqfx::StateInfoBlock")
TOVB_TYPE_NAME(tov::wqfx::TransformationResultBlock, "tov::wqfx::TransformationResultBlock")
TOVB_TYPE_NAME(tov::wqfx::TransformationResultValuesBlock, "tov::wqfx::TransformationResultValuesBlock")

// Objects of this library's classes are made by this library's code only and tell this library's
// registry their end, whichever library's entry point frees them (the core library's release
// runs their destructor here): the registry refuses a handle of one that it never handed out, or
// that went.
TOVB_HANDLE_KIND(tov::wqfx::WQFxComponent, Own)
TOVB_HANDLE_KIND(tov::wqfx::FileSettings, Own)
TOVB_HANDLE_KIND(tov::wqfx::File, Own)
TOVB_HANDLE_KIND(tov::wqfx::Database, Own)
TOVB_HANDLE_KIND(tov::wqfx::Case, Own)
TOVB_HANDLE_KIND(tov::wqfx::Block, Own)
TOVB_HANDLE_KIND(tov::wqfx::ElementBlock, Own)
TOVB_HANDLE_KIND(tov::wqfx::NodeBlock, Own)
TOVB_HANDLE_KIND(tov::wqfx::GeometryBlock, Own)
TOVB_HANDLE_KIND(tov::wqfx::GeometryInfoBlock, Own)
TOVB_HANDLE_KIND(tov::wqfx::ResultBlock, Own)
TOVB_HANDLE_KIND(tov::wqfx::ResultValuesBlock, Own)
TOVB_HANDLE_KIND(tov::wqfx::StateInfoBlock, Own)
TOVB_HANDLE_KIND(tov::wqfx::TransformationResultBlock, Own)
TOVB_HANDLE_KIND(tov::wqfx::TransformationResultValuesBlock, Own)
TOVB_HANDLE_KIND(std::vector<tov::wqfx::ElementBlock::ElementType>, Own)
// The strings a settings object lends: refused here once their settings went.
TOVB_HANDLE_KIND(tov::Str, Borrowed)

// A file holds a reference on each database and case it keeps.
template <typename C>
struct LibraryReferences<C, typename std::enable_if<std::is_same<C, tov::wqfx::Database>::value ||
                                                    std::is_same<C, tov::wqfx::Case>::value>::type>
{
    static int of(const C* object) { return tov::wqfx::FilePrivate::heldReferences(object); }
};

TOVB_LENDER(tov::wqfx::File, "its file was deleted", "its file")
TOVB_LENDER(tov::wqfx::FileSettings, "the settings that hold it were deleted", "the settings that hold it")

template <typename C>
struct DeletedWithoutReference<C, typename std::enable_if<std::is_base_of<tov::wqfx::Block, C>::value>::type>
{
    static std::string text() { return "The block was deleted without a reference of the caller's."; }
};

// The result of a lending method, registered as lent by the object.
template <typename C, typename R>
R&& lentBy(R&& result, const C* owner)
{
    if constexpr (std::is_pointer<typename std::decay<R>::type>::value)
        lend<C>(result, owner);
    else
        lend<C>(&result, owner);
    return std::forward<R>(result);
}

// A member that can refuse under an entry point that answers nothing: a refusal raises an
// argument exception with the error the component logged for it, also when the log lets no
// error through. A member with an answer refuses by answering false, one without by logging an
// error.
template <typename Call>
void raiseRefusal(const char* entryPoint, Call&& call)
{
    tov::wqfx::ErrorCapture capture;
    bool refused;
    if constexpr (std::is_void<decltype(call())>::value)
    {
        call();
        refused = capture.any();
    }
    else
    {
        refused = !call();
    }
    if (!refused) return;
    const std::string text = capture.any() ? std::string(capture.last().toUtf8().ptr())
                                           : std::string(entryPoint) + " was refused.";
    setPendingExceptionArgument(Argument, text.c_str(), nullptr);
}

// new_ of a shared object whose constructor can refuse: a refused one is let go and the first
// error logged while it was made is raised as an argument exception, so that the client never
// holds an object that takes nothing. refused(const C&) -> bool tells.
template <typename C, typename Make, typename Refused>
C* adoptUnlessRefused(const char* entryPoint, Make make, Refused refused)
{
    tov::wqfx::ErrorCapture capture;
    C* object = adopt<C>(make());
    if (!refused(*object)) return handOut(object);
    const std::string text = capture.any() ? std::string(capture.first().toUtf8().ptr())
                                           : std::string(entryPoint) + " was refused.";
    tov::RefCountedObject::release(object);
    setPendingExceptionArgument(Argument, text.c_str(), nullptr);
    return nullptr;
}

// An entry point writes a block type through the address of a 32-bit integer.
static_assert(sizeof(tov::wqfx::Block::BlockType) == sizeof(int), "block types cross as 32-bit integers");

}  // namespace tovbind

// A method whose member can refuse and whose entry point has no result (see raiseRefusal).
#define TOVB_REFUSING_METHOD(name, C, expr, ...) \
    TOVB_METHOD(name, C, void, ::tovbind::raiseRefusal(#name, [&] { return expr; }) __VA_OPT__(,) __VA_ARGS__)

// A method whose result the object lends: valid while the object lives, never deleted.
#define TOVB_LENDING_METHOD(name, C, R, expr, ...) \
    TOVB_METHOD(name, C, R, ::tovbind::lentBy<C>(expr, &self) __VA_OPT__(,) __VA_ARGS__)
