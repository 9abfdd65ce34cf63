#pragma once

// Type names of the core classes as the null-argument texts spell them.

#include <map>
#include <vector>

#include "tovAssertManager.h"
#include "tovBindingRuntime.h"
#include "tovBoundingBox.h"
#include "tovColors.h"
#include "tovCoreComponent.h"
#include "tovImage.h"
#include "tovLogManager.h"
#include "tovLogDestination.h"
#include "tovMat4d.h"
#include "tovPlane.h"
#include "tovPropertySet.h"
#include "tovRay.h"
#include "tovStr.h"
#include "tovSymmetricTensor.h"
#include "tovTimer.h"
#include "tovVariant.h"
#include "tovVectors.h"

namespace tovbind {

TOVB_TYPE_NAME(tov::Str, "tov::Str")
TOVB_TYPE_NAME(tov::LogEvent, "tov::LogEvent")
TOVB_TYPE_NAME(tov::RefCountedObject, "tov::RefCountedObject")
TOVB_TYPE_NAME(tov::LogDestination, "tov::LogDestination")
TOVB_TYPE_NAME(tov::LogDestinationFile, "tov::LogDestinationFile")
TOVB_TYPE_NAME(tov::LogDestinationConsole, "tov::LogDestinationConsole")
TOVB_TYPE_NAME(tov::LogManager, "tov::LogManager")
TOVB_TYPE_NAME(tov::AssertManager, "tov::AssertManager")
TOVB_TYPE_NAME(tov::Instance, "tov::Instance")

// Element classes of the vector proxies.
TOVB_TYPE_NAME(tov::Vec2f, "tov::Vec2f")
TOVB_TYPE_NAME(tov::Vec3d, "tov::Vec3d")
TOVB_TYPE_NAME(tov::Vec3f, "tov::Vec3f")
TOVB_TYPE_NAME(tov::SymmetricTensor, "tov::SymmetricTensor")
TOVB_TYPE_NAME(tov::Mat4d, "tov::Mat4d")
TOVB_TYPE_NAME(tov::Color3f, "tov::Color3f")
TOVB_TYPE_NAME(tov::Color4f, "tov::Color4f")
TOVB_TYPE_NAME(tov::Variant, "tov::Variant")
TOVB_TYPE_NAME(tov::Plane, "tov::Plane")

// The containers.
TOVB_TYPE_NAME(std::vector<int>, "std::vector< int >")
TOVB_TYPE_NAME(std::vector<unsigned int>, "std::vector< unsigned int >")
TOVB_TYPE_NAME(std::vector<unsigned char>, "std::vector< unsigned char >")
TOVB_TYPE_NAME(std::vector<size_t>, "std::vector< size_t >")
TOVB_TYPE_NAME(std::vector<bool>, "std::vector< bool >")
TOVB_TYPE_NAME(std::vector<float>, "std::vector< float >")
TOVB_TYPE_NAME(std::vector<double>, "std::vector< double >")
TOVB_TYPE_NAME(std::vector<std::vector<unsigned int>>, "std::vector< std::vector< unsigned int > >")
TOVB_TYPE_NAME(std::vector<std::vector<double>>, "std::vector< std::vector< double > >")
TOVB_TYPE_NAME(std::vector<tov::Str>, "std::vector< tov::Str >")
TOVB_TYPE_NAME(std::vector<tov::Vec2f>, "std::vector< tov::Vec2f >")
TOVB_TYPE_NAME(std::vector<tov::Vec3d>, "std::vector< tov::Vec3d >")
TOVB_TYPE_NAME(std::vector<tov::Vec3f>, "std::vector< tov::Vec3f >")
TOVB_TYPE_NAME(std::vector<tov::SymmetricTensor>, "std::vector< tov::SymmetricTensor >")
TOVB_TYPE_NAME(std::vector<tov::Mat4d>, "std::vector< tov::Mat4d >")
TOVB_TYPE_NAME(std::vector<tov::Color3f>, "std::vector< tov::Color3f >")
TOVB_TYPE_NAME(std::vector<tov::Color4f>, "std::vector< tov::Color4f >")
TOVB_TYPE_NAME(std::vector<tov::Variant>, "std::vector< tov::Variant >")
TOVB_TYPE_NAME(std::vector<tov::Plane>, "std::vector< tov::Plane >")

// Value and shared classes of the core types.
TOVB_TYPE_NAME(tov::PropertySet, "tov::PropertySet")
TOVB_TYPE_NAME(tov::PropertySetCollection, "tov::PropertySetCollection")
TOVB_TYPE_NAME(tov::Ray, "tov::Ray")
using StrImageMapType = std::map<tov::Str, const tov::Image*>;
TOVB_TYPE_NAME(StrImageMapType, "std::map< tov::Str,tov::Image const *,std::less< tov::Str > >")
TOVB_TYPE_NAME(tov::Timer, "tov::Timer")

// Value objects that the result-file library hands out too (results the client frees here): an
// address deleted here may come back from there, and one this library never saw may be a live
// object of that one. No answer of the registry about them would hold, so none is asked.
TOVB_HANDLE_KIND(tov::Str, Untracked)
TOVB_HANDLE_KIND(tov::Mat4d, Untracked)
TOVB_HANDLE_KIND(std::vector<int>, Untracked)
TOVB_HANDLE_KIND(std::vector<float>, Untracked)
TOVB_HANDLE_KIND(std::vector<tov::Vec3f>, Untracked)
TOVB_TYPE_NAME(tov::Vec2d, "tov::Vec2d")
TOVB_TYPE_NAME(tov::SharedMemorySymmetricTensor, "tov::SharedMemorySymmetricTensor")
TOVB_TYPE_NAME(tov::BoundingBox, "tov::BoundingBox")
TOVB_TYPE_NAME(tov::Image, "tov::Image")
TOVB_TYPE_NAME(tov::ImageResources, "tov::ImageResources")
// Element types of the buffers that pointer arguments designate.
TOVB_TYPE_NAME(double, "double")
TOVB_TYPE_NAME(unsigned char, "unsigned char")

}  // namespace tovbind
