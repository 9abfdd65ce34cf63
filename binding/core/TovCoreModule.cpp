// The exported entry points of the core library are added here as the managed binding grows.
namespace {
[[maybe_unused]] const char kModuleName[] = "TovCore";
}
