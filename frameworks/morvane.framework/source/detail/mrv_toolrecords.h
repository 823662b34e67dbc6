#pragma once
// How a tool becomes known to the host: a fixed record of plain callbacks, each forwarding to one
// virtual operation of the tool's data object, and a companion node record registered under the same
// id. The records are the host's layouts; mrv::RegisterTool<T> (mrv_toolregistration.h) is built on
// the registration below.
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

#include "detail/mrv_forward.h"
#include "detail/mrv_toolslots.h"
#include "mrv_hostenums.h"
#include "zarnu/memory.h"
#include "zarnu/sourcelocation.h"
#include "zarnu/string.h"

namespace mrv {

class ToolData;

using DestroyCallback = void (*)(BaseData* data);
using NodeFactory = NodeData* (*)();

struct ToolPluginRecord {
  int32_t infoFlags;
  int32_t reserved4;
  DestroyCallback destroy;
  uint8_t reserved16[48];
  ToolData* data;
  uint8_t reserved72[56];
  const zarnu::String* helpText;
  void* icon;
  // Slots 3, 4, 5, 15, 13, 7, 1, 2, 9, 10, 6, 17, 18, 20, 19, 22, 16, 12, 14, 8, 21, in this order.
  Callback callbacks[21];
  uint8_t reserved312[72];
};
static_assert(offsetof(ToolPluginRecord, infoFlags) == 0);
static_assert(offsetof(ToolPluginRecord, destroy) == 8);
static_assert(offsetof(ToolPluginRecord, data) == 64);
static_assert(offsetof(ToolPluginRecord, helpText) == 128);
static_assert(offsetof(ToolPluginRecord, icon) == 136);
static_assert(offsetof(ToolPluginRecord, callbacks) == 144);
static_assert(offsetof(ToolPluginRecord, reserved312) == 312);
static_assert(sizeof(ToolPluginRecord) == 384);

struct NodePluginRecord {
  int32_t infoFlags;
  int32_t reserved4;
  DestroyCallback destroy;
  uint8_t reserved16[48];
  int32_t value;
  uint8_t reserved68[12];
  void* pointer;
  void* icon;
  NodeFactory factory;
  // Slots 1, 2, 3, 4, 5, 6, 8, 7, 11, 12, 13, 14, 10, 9, 15, 16, in this order.
  Callback callbacks[16];
  uint8_t reserved232[88];
};
static_assert(offsetof(NodePluginRecord, infoFlags) == 0);
static_assert(offsetof(NodePluginRecord, destroy) == 8);
static_assert(offsetof(NodePluginRecord, value) == 64);
static_assert(offsetof(NodePluginRecord, pointer) == 80);
static_assert(offsetof(NodePluginRecord, icon) == 88);
static_assert(offsetof(NodePluginRecord, factory) == 96);
static_assert(offsetof(NodePluginRecord, callbacks) == 104);
static_assert(offsetof(NodePluginRecord, reserved232) == 232);
static_assert(sizeof(NodePluginRecord) == 320);

// The companion's info flags: the tool's with these two bits added.
inline constexpr int32_t COMPANION_FLAGS = 0x30000000;

// Registers the tool record and its companion node; true when both were accepted. Once the tool record
// is accepted the data object belongs to the host, which dataTaken (when given) tells the caller: a
// data object the host did not take is still the caller's to delete.
bool RegisterTool(int32_t id, const zarnu::String* name, int32_t infoFlags, void* icon,
                  const zarnu::String* helpText, ToolData* data, bool* dataTaken = nullptr);
bool RegisterCompanionNode(int32_t id, const zarnu::String* name, int32_t infoFlags, NodeFactory factory,
                           void* icon, int32_t value, void* pointer);

// The host's destroy callback.
void DestroyDataCallback(BaseData* data);

namespace detail {

// A node factory the host calls for each node it makes: a T zero-filled in host memory, built in
// place; null when memory is refused.
template <typename T, const zarnu::SourceLocation& SITE>
NodeData* MakeNode() {
  static_assert(std::is_base_of_v<NodeData, T>, "a node factory makes classes derived from mrv::NodeData");
  static_assert(alignof(T) <= 16, "host blocks are 16-byte aligned");
  void* memory = zarnu::AllocClear(sizeof(T), SITE);
  return memory != nullptr ? new (memory) T() : nullptr;
}

}  // namespace detail

// The companion's node factory.
NodeData* MakeNodeData();

// A text handed to a registration: a String or a string literal. A literal becomes the core's cached
// String only when the registration reads it, so the host sees the same calls in the same order as
// when the caller takes the literal itself at that step.
class RegisterText {
 public:
  RegisterText(const zarnu::String& text) : string_(&text) {}
  template <size_t N>
  RegisterText(const char (&text)[N]) : literal_(text), length_(static_cast<int64_t>(N - 1)) {}

  const zarnu::String& Get() const {
    return string_ != nullptr ? *string_ : zarnu::StringLiteral(literal_, length_);
  }

 private:
  const zarnu::String* string_ = nullptr;
  const char* literal_ = nullptr;
  int64_t length_ = 0;
};

// A tool's icon: a bitmap the caller keeps (or null), or an image file of the plug-in's resource that
// the registration loads once the tool is built and frees once the host has taken what it keeps.
class ToolIcon {
 public:
  ToolIcon(void* bitmap) : bitmap_(bitmap) {}
  ToolIcon(std::nullptr_t) {}
  ToolIcon(const RegisterText& file, double scale) : file_(file), scale_(scale), fromFile_(true) {}

  void* Bitmap() const { return bitmap_; }
  bool FromFile() const { return fromFile_; }
  const RegisterText& File() const { return file_; }
  double Scale() const { return scale_; }

 private:
  void* bitmap_ = nullptr;
  RegisterText file_{""};
  double scale_ = 1.0;
  bool fromFile_ = false;
};

namespace detail {

// Where a tool registered without a site of the author's is allocated.
inline constexpr zarnu::SourceLocation REGISTERED_TOOL_SITE{"mrv_toolregistration", 1, 0};

// The steps after the tool is built (null when memory was refused, which the registration answers
// false for): the help text, the icon, the name, the registration, the icon freed, and the tool
// destroyed again when the host did not take it.
bool RegisterBuiltTool(int32_t id, const RegisterText& name, int32_t infoFlags, const ToolIcon& icon,
                       const RegisterText& help, ToolData* tool);

}  // namespace detail

}  // namespace mrv
