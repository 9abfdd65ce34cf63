// The exported entry points of the result-file library are added here as the managed binding grows.
namespace {
[[maybe_unused]] const char kModuleName[] = "TovWQFx";
}
