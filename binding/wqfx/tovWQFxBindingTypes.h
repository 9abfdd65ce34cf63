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
    if (!refused(*object)) return object;
    const std::string text = capture.any() ? std::string(capture.first().toUtf8().ptr())
                                           : std::string(entryPoint) + " was refused.";
    tov::RefCountedObject::release(object);
    setPendingExceptionArgument(Argument, text.c_str(), nullptr);
    return nullptr;
}

// delete_ of a database or case. The file holds a reference of its own on each it registered:
// the only one left on a handle that the file lent, or on one the client has released already.
// Taking it would free the object under the file, so that release is refused and nothing changes.
template <typename C>
void releaseUnlessOnlyItsFileHolds(void* handle, const char* kind, const char* lender)
{
    C* object = static_cast<C*>(handle);
    if (!object) return;
    if (object->refCount() <= 1 && tov::wqfx::FilePrivate::holds(*object))
        throw std::logic_error(std::string(kind) + " (id " + std::to_string(object->id()) +
                               ") was not released: its file holds it, and no reference of the caller's is left. "
                               "A handle that " + lender + " lends is never deleted.");
    tov::RefCountedObject::release(object);
}

// An entry point writes a block type through the address of a 32-bit integer.
static_assert(sizeof(tov::wqfx::Block::BlockType) == sizeof(int), "block types cross as 32-bit integers");

}  // namespace tovbind

// A method whose member can refuse and whose entry point has no result (see raiseRefusal).
#define TOVB_REFUSING_METHOD(name, C, expr, ...) \
    TOVB_METHOD(name, C, void, ::tovbind::raiseRefusal(#name, [&] { return expr; }) __VA_OPT__(,) __VA_ARGS__)

// delete_ of a database or case (see releaseUnlessOnlyItsFileHolds).
#define TOVB_DELETE_UNLESS_ONLY_ITS_FILE_HOLDS(name, C, kind, lender) \
    extern "C" TOVB_API void TOVB_NAME(name)(void* handle) \
    { \
        ::tovbind::guarded<::tovbind::GuardKind::Plain, void>( \
            [&] { ::tovbind::releaseUnlessOnlyItsFileHolds<C>(handle, kind, lender); }); \
    }
