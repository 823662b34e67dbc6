#include "mhost/core/datatypes.h"

#include <cstring>

#include "mhost/core/allocator.h"
#include "mhost/core/binding.h"
#include "mhost/core/context.h"
#include "mhost/core/errors.h"
#include "mhost/core/options.h"
#include "mhost/core/registry.h"
#include "mhost/core/runtime.h"
#include "mhost/core/trace.h"
#include "mhost/core/utf8.h"
#include "mhost/core/wire.h"
#include "strings_private.h"

namespace mhost {

namespace {

constexpr char DATATYPE_INTERFACE[] = "net.zarnu.interface.datatypelib";
constexpr char UNREGISTERED_ERROR[] = "net.zarnu.error.unregistereddatatype";
constexpr char ILLEGAL_STATE_ERROR[] = "net.zarnu.error.illegalstate";
constexpr char DATATYPE_PREFIX[] = "net.zarnu.datatype.";

// A value as a number: integers by their signedness, everything else through double.
struct Number {
  bool integral = false;
  bool isSigned = false;
  int64_t integer = 0;
  double real = 0;
};

Number ReadNumber(const TypeShape& shape, const void* address) {
  Number number;
  number.integral = (shape.kind & valuekind::INTEGRAL) != 0 || shape.size == 1;
  number.isSigned = (shape.kind & valuekind::SIGNED) != 0;
  if (!number.integral && shape.size == 4) {
    number.real = wire::Read<float>(address, 0);
  } else if (!number.integral && shape.size == 8) {
    number.real = wire::Read<double>(address, 0);
  } else {
    uint64_t bits = 0;
    std::memcpy(&bits, address, static_cast<size_t>(std::min<int64_t>(shape.size, 8)));
    const int shift = 64 - 8 * static_cast<int>(std::min<int64_t>(shape.size, 8));
    number.integer = number.isSigned && shift > 0 ? static_cast<int64_t>(bits << shift) >> shift
                                                  : static_cast<int64_t>(bits);
    number.real = number.isSigned ? static_cast<double>(number.integer)
                                  : static_cast<double>(static_cast<uint64_t>(number.integer));
  }
  return number;
}

void WriteNumber(const TypeShape& shape, void* address, const Number& number) {
  const bool integral = (shape.kind & valuekind::INTEGRAL) != 0 || shape.size == 1;
  if (!integral && shape.size == 4) {
    wire::Write<float>(address, 0, static_cast<float>(number.real));
  } else if (!integral && shape.size == 8) {
    wire::Write<double>(address, 0, number.real);
  } else {
    const int64_t value = number.integral ? number.integer : static_cast<int64_t>(number.real);
    std::memcpy(address, &value, static_cast<size_t>(std::min<int64_t>(shape.size, 8)));
  }
}

CoreDataTypes* Types() {
  return CoreDataTypes::Current();
}

const TypeShape* ShapeFor(const void* type) {
  CoreDataTypes* types = Types();
  const TypeShape* shape = types != nullptr ? types->ShapeOf(type) : nullptr;
  if (shape == nullptr)
    CoreContext::RecordFault("a data-type operation was given something that is no type object");
  return shape;
}

void Construct(const void* type, void* address, int64_t count) {
  const TypeShape* shape = ShapeFor(type);
  if (shape == nullptr) return;
  std::memset(address, 0, static_cast<size_t>(shape->size * count));
  Types()->CountValues(type, count);
}

void Destruct(const void* type, void*, int64_t count) {
  if (ShapeFor(type) != nullptr) Types()->CountValues(type, -count);
}

void MoveConstruct(const void* type, void* destination, void* source, int64_t count) {
  const TypeShape* shape = ShapeFor(type);
  if (shape == nullptr) return;
  std::memmove(destination, source, static_cast<size_t>(shape->size * count));
  Types()->CountValues(type, count);
}

void MoveFrom(const void* type, void* destination, void* source, int64_t count) {
  const TypeShape* shape = ShapeFor(type);
  if (shape != nullptr) std::memmove(destination, source, static_cast<size_t>(shape->size * count));
}

void** CopyFrom(void** slot, const void* type, void* destination, const void* source, int64_t count) {
  *slot = nullptr;
  const TypeShape* shape = ShapeFor(type);
  if (shape == nullptr) return slot;
  if (shape->failingCopy) {
    *slot = CoreContext::Current()->Core().Registry().Published(ILLEGAL_STATE_ERROR);
    return slot;
  }
  std::memmove(destination, source, static_cast<size_t>(shape->size * count));
  return slot;
}

std::string ValueText(const TypeShape& shape, const void* address) {
  if (shape.id == std::string(DATATYPE_PREFIX) + "bool")
    return wire::Read<uint8_t>(address, 0) != 0 ? "true" : "false";
  if ((shape.kind & (valuekind::INTEGRAL | valuekind::SCALAR)) == 0 || shape.size > 8 || shape.size == 0) {
    return "<" + std::to_string(shape.size) + " bytes>";
  }
  const Number number = ReadNumber(shape, address);
  if (!number.integral) {
    char text[64];
    std::snprintf(text, sizeof(text), "%g", number.real);
    return text;
  }
  return number.isSigned ? std::to_string(number.integer)
                         : std::to_string(static_cast<uint64_t>(number.integer));
}

void** ToString(void** slot, const void* type, const void* address, const void*) {
  *slot = nullptr;
  const TypeShape* shape = ShapeFor(type);
  if (shape != nullptr && address != nullptr)
    *slot = textobject::NewString(DecodeUtf8(ValueText(*shape, address)));
  return slot;
}

bool IsEqual(const void* type, const void* first, const void* second, int32_t) {
  const TypeShape* shape = ShapeFor(type);
  return shape != nullptr && std::memcmp(first, second, static_cast<size_t>(shape->size)) == 0;
}

const void* StorageAddress(const void* type, const void* storage) {
  const TypeShape* shape = ShapeFor(type);
  if (shape == nullptr) return nullptr;
  return shape->size <= 8 ? storage : wire::ReadPointer(storage, 0);
}

// The type's own text, through the object interface.
void** TypeToString(const void* self, void** slot, const void*) {
  *slot = nullptr;
  CoreDataTypes* types = Types();
  if (types == nullptr || types->ShapeOf(self) == nullptr) {
    CoreContext::RecordFault("ToString of a data type called on something that is no type object");
    return slot;
  }
  *slot = textobject::NewString(DecodeUtf8(types->NameOf(self)));
  return slot;
}

// A Data: its type, then the storage word.
const void* DataValue(const void* data, const TypeShape** shape) {
  const void* type = wire::ReadPointer(data, 0);
  *shape = type != nullptr ? Types()->ShapeOf(type) : nullptr;
  if (*shape == nullptr) return nullptr;
  return (*shape)->size <= 8 ? static_cast<const char*>(data) + 8 : wire::ReadPointer(data, 8);
}

void** ConvertNumber(void** slot, const void* destinationReference, void* destination, const void* source,
                     const std::string& tag) {
  *slot = nullptr;
  const void* destinationType =
      destinationReference != nullptr ? wire::ReadPointer(destinationReference, 0) : nullptr;
  const TypeShape* to = destinationType != nullptr ? Types()->ShapeOf(destinationType) : nullptr;
  const TypeShape* from = nullptr;
  const void* value = source != nullptr ? DataValue(source, &from) : nullptr;
  if (to == nullptr || value == nullptr || destination == nullptr) {
    CoreContext::RecordFault(
        "a conversion was called without a destination type, a destination or a source value");
    *slot = CoreContext::Current()->Core().Registry().Published(ILLEGAL_STATE_ERROR);
    return slot;
  }
  WriteNumber(*to, destination, ReadNumber(*from, value));
  Types()->LogConversion(tag);
  return slot;
}

void** Convert(void** slot, void* userData, const void* destinationReference, void* destination,
               const void* source) {
  const auto* conversion = static_cast<const ConversionShape*>(userData);
  return ConvertNumber(slot, destinationReference, destination, source, conversion->tag);
}

void** HandleConversion(void** slot, const void*, const void* destinationReference, void* destination,
                        const void* source, uint32_t) {
  return ConvertNumber(slot, destinationReference, destination, source, "handler");
}

void* GetDataType(void* slot, const void* id) {
  const std::string text = id != nullptr ? wire::ReadText(id, wire::id::TEXT) : std::string();
  void* type = Types() != nullptr ? Types()->Find(text) : nullptr;
  if (type == nullptr) {
    wire::Write(slot, 0, CoreContext::Current()->Core().Registry().Published(UNREGISTERED_ERROR));
    wire::Write<void*>(slot, 8, nullptr);
    return slot;
  }
  wire::CountWordOf(type).fetch_add(wire::ONE_REFERENCE);
  wire::Write<void*>(slot, 0, nullptr);
  wire::Write(slot, 8, type);
  return slot;
}

void* GetTupleMemberOffsets(void* slot, const void* type) {
  const TypeShape* shape = ShapeFor(type);
  const int64_t* offsets = nullptr;
  int64_t count = 0;
  if (shape != nullptr) {
    const std::vector<int64_t>& host = Types()->OffsetsOf(type);
    offsets = host.empty() ? nullptr : host.data();
    count = static_cast<int64_t>(host.size());
  }
  wire::Write<void*>(slot, 0, nullptr);
  wire::Write(slot, 8, offsets);
  wire::Write(slot, 16, offsets != nullptr ? count : int64_t{0});
  wire::Write<int64_t>(slot, 24, 0);
  return slot;
}

bool IsBaseOfOrSame(const void* base, const void* type, int64_t) {
  if (base == type) return true;
  CoreDataTypes* types = Types();
  const TypeShape* baseShape = types != nullptr ? types->ShapeOf(base) : nullptr;
  const TypeShape* shape = types != nullptr ? types->ShapeOf(type) : nullptr;
  if (baseShape == nullptr || shape == nullptr) return false;
  return std::find(shape->bases.begin(), shape->bases.end(), baseShape->id) != shape->bases.end();
}

void HandleUnreferencedType(void* type) {
  CoreDataTypes* types = Types();
  CoreContext::RecordFault(types != nullptr && types->ShapeOf(type) != nullptr
                               ? "data type " + types->NameOf(type) + " released more often than referenced"
                               : "PrivateHandleUnreferencedType of something that is no type object");
}

TypeShape Scalar(const std::string& name, int64_t size, uint64_t kind) {
  TypeShape shape;
  shape.id = DATATYPE_PREFIX + name;
  shape.size = size;
  shape.kind = kind;
  return shape;
}

// The nineteen core enumerations the library declares as data types, with their sizes.
constexpr std::pair<const char*, int64_t> ENUMERATIONS[] = {
    {"iobrowseflags", 4},
    {"subsystem", 4},
    {"application_urltype", 4},
    {"applicationmode", 4},
    {"iotimemode", 4},
    {"urlcompare", 4},
    {"iodetect", 4},
    {"openstreamflags", 4},
    {"normalizeflags", 4},
    {"ioattributes", 4},
    {"ioshowinosflags", 4},
    {"writemeta", 4},
    {"targetaudience", 4},
    {"output", 4},
    {"valuekind", 8},
    {"compareresult", 4},
    {"equality", 4},
    {"collection_resize_flags", 4},
    {"asset_update_policy", 4},
};

}  // namespace

const std::vector<TypeShape>& BuiltinTypes() {
  static const std::vector<TypeShape> types = [] {
    const uint64_t integer = valuekind::SCALAR | valuekind::INTEGRAL,
                   signedInteger = integer | valuekind::SIGNED;
    std::vector<TypeShape> list = {
        Scalar("bool", 1, valuekind::SCALAR),
        Scalar("char", 1, signedInteger),
        Scalar("uchar", 1, integer),
        Scalar("int16", 2, signedInteger),
        Scalar("uint16", 2, integer),
        Scalar("int32", 4, signedInteger),
        Scalar("uint32", 4, integer),
        Scalar("int64", 8, signedInteger),
        Scalar("uint64", 8, integer),
        Scalar("float32", 4, valuekind::SCALAR),
        Scalar("float64", 8, valuekind::SCALAR),
        Scalar("utf32char", 4, integer),
        Scalar("string", 8, 0),
        Scalar("data", 16, valuekind::DATA),
        Scalar("generic", 0, valuekind::GENERIC),
    };
    // int64 takes the narrower integers without loss; int32 takes int64 only by narrowing.
    list[7].conversions = {
        {DATATYPE_PREFIX + std::string("int32"), conversionflags::WIDENING_LOSSLESS, "int32->int64"}};
    list[5].conversions = {
        {DATATYPE_PREFIX + std::string("int64"), conversionflags::NARROWING, "int64->int32"}};
    list[10].handler = true;
    TypeShape constInt = Scalar("const.int32", 4, signedInteger | valuekind::CONST_QUALIFIED);
    constInt.underlying = DATATYPE_PREFIX + std::string("int32");
    list.push_back(constInt);
    TypeShape reference = Scalar("ref.int32", 8, valuekind::REF_OR_POINTER);
    reference.pointee = DATATYPE_PREFIX + std::string("int32");
    list.push_back(reference);
    TypeShape pair = Scalar("tuple.int32.float64", 16, 0x200000);
    pair.members = {{"first", DATATYPE_PREFIX + std::string("int32"), 0},
                    {"second", DATATYPE_PREFIX + std::string("float64"), 8}};
    list.push_back(pair);
    for (const auto& [name, size] : ENUMERATIONS)
      list.push_back(Scalar(std::string("enum.") + name, size, valuekind::SCALAR));
    return list;
  }();
  return types;
}

CoreDataTypes::~CoreDataTypes() {
  Clear();
}

CoreDataTypes* CoreDataTypes::Current() {
  CoreContext* context = CoreContext::Current();
  return context != nullptr ? &context->Core().DataTypes() : nullptr;
}

void CoreDataTypes::Bind(CoreBinding& binding, CoreRegistry& registry) {
  binding.Implement(DATATYPE_INTERFACE, DataTypeLibMethods());
  std::lock_guard lock(mutex_);
  for (const TypeShape& shape : BuiltinTypes()) shapes_.emplace(shape.id, shape);
  for (const auto& [name, size] : ENUMERATIONS) {
    const std::string id = ENUM_DATATYPE_PREFIX + std::string(name);
    registry.Publish(id, Publisher{[this, id]() -> void* { return Publish(id, +1); },
                                   [this, id](void*) { Publish(id, -1); }, false});
  }
}

void* CoreDataTypes::Publish(const std::string& id, int64_t delta) {
  std::lock_guard lock(mutex_);
  // A cell released after the types were cleared has nothing left to drop.
  if (delta < 0 && made_.count(id) == 0) return nullptr;
  void* type = Find(id);
  if (type == nullptr) return nullptr;
  wire::CountWordOf(type).fetch_add(static_cast<uint64_t>(delta) * wire::ONE_REFERENCE);
  published_ += delta;
  return type;
}

const std::vector<int64_t>& CoreDataTypes::OffsetsOf(const void* type) const {
  static const std::vector<int64_t> none;
  std::lock_guard lock(mutex_);
  auto found = byObject_.find(type);
  return found != byObject_.end() ? found->second->offsets : none;
}

void CoreDataTypes::Define(TypeShape shape) {
  std::lock_guard lock(mutex_);
  if (made_.count(shape.id) == 0) shapes_[shape.id] = std::move(shape);
}

const HostClass* CoreDataTypes::TypeClass() {
  if (class_ != nullptr) return class_;
  ClassSpec definition;
  definition.name = "net.zarnu.class.datatype";
  auto& methods = definition.interfaces[OBJECT_INTERFACE];
  methods.resize(1);
  methods[0].function = reinterpret_cast<void*>(&TypeToString);
  class_ = context_.Core().Binding().DefineClass(definition);
  return class_;
}

void* CoreDataTypes::Find(const std::string& id) {
  std::lock_guard lock(mutex_);
  auto made = made_.find(id);
  if (made != made_.end()) return made->second->block.get() + 1;
  auto shape = shapes_.find(id);
  return shape != shapes_.end() ? Make(shape->second) : nullptr;
}

void* CoreDataTypes::Make(const TypeShape& shape) {
  auto made = std::make_unique<Made>();
  made->shape = shape;
  const size_t words = 1 + typeobject::OBJECT_SIZE / 8;
  made->block = std::make_unique<uint64_t[]>(words);
  made->block[0] = wire::ONE_REFERENCE;
  void* object = made->block.get() + 1;
  Made& entry = *made;
  made_[shape.id] = std::move(made);
  byObject_[object] = &entry;
  const HostClass* typeClass = TypeClass();
  wire::Write(object, 0, typeClass != nullptr ? typeClass->TableWord() : nullptr);
  wire::Write(object, typeobject::SIZE, shape.size);
  wire::Write(object, typeobject::KIND, shape.kind);
  if (!shape.underlying.empty()) wire::Write(object, typeobject::UNDERLYING, Find(shape.underlying));
  if (!shape.pointee.empty()) wire::Write(object, typeobject::POINTEE, Find(shape.pointee));
  if (!shape.noOperations) WriteOperations(object);
  if (!entry.shape.conversions.empty()) WriteConversions(entry, object);
  if (entry.shape.handler) {
    entry.handler = std::make_unique<void*[]>(1 + 4);
    entry.handler[0] = &entry.handler[1];
    entry.handler[1 + typeobject::HANDLER_ENTRY] = reinterpret_cast<void*>(&HandleConversion);
    wire::Write<void*>(object, typeobject::HANDLER, entry.handler.get());
  }
  if (!entry.shape.members.empty()) WriteMembers(entry, object);
  return object;
}

void CoreDataTypes::WriteOperations(void* object) {
  const std::pair<size_t, void*> operations[] = {
      {typeobject::CONSTRUCT, reinterpret_cast<void*>(&Construct)},
      {typeobject::DESTRUCT, reinterpret_cast<void*>(&Destruct)},
      {typeobject::MOVE_CONSTRUCT, reinterpret_cast<void*>(&MoveConstruct)},
      {typeobject::MOVE_FROM, reinterpret_cast<void*>(&MoveFrom)},
      {typeobject::COPY_FROM, reinterpret_cast<void*>(&CopyFrom)},
      {typeobject::TO_STRING, reinterpret_cast<void*>(&ToString)},
      {typeobject::IS_EQUAL, reinterpret_cast<void*>(&IsEqual)},
      {typeobject::STORAGE_ADDRESS, reinterpret_cast<void*>(&StorageAddress)},
  };
  for (const auto& [position, function] : operations) wire::Write(object, position, function);
}

void CoreDataTypes::WriteConversions(Made& entry, void* object) {
  entry.conversions.assign(entry.shape.conversions.size() * typeobject::ENTRY_SIZE, 0);
  for (size_t i = 0; i < entry.shape.conversions.size(); ++i) {
    ConversionShape& conversion = entry.shape.conversions[i];
    unsigned char* at = entry.conversions.data() + i * typeobject::ENTRY_SIZE;
    wire::Write(at, typeobject::ENTRY_SOURCE, Find(conversion.source));
    wire::Write(at, typeobject::ENTRY_FLAGS, conversion.flags);
    wire::Write<void*>(at, typeobject::ENTRY_USER_DATA, &conversion);
    wire::Write(at, typeobject::ENTRY_CONVERT, reinterpret_cast<void*>(&Convert));
  }
  wire::Write<void*>(object, typeobject::CONVERSIONS, entry.conversions.data());
  wire::Write(object, typeobject::CONVERSION_COUNT, static_cast<int64_t>(entry.shape.conversions.size()));
}

void CoreDataTypes::WriteMembers(Made& entry, void* object) {
  const size_t count = entry.shape.members.size();
  entry.members.assign(typeobject::MEMBER_FIRST + count * typeobject::MEMBER_SIZE, 0);
  for (size_t i = 0; i < count; ++i) {
    const MemberShape& member = entry.shape.members[i];
    entry.offsets.push_back(i < entry.shape.hostOffsets.size() ? entry.shape.hostOffsets[i] : member.offset);
    auto& name = entry.memberNames.emplace_back(member.name.c_str(), wire::IdValue(member.name));
    unsigned char* at = entry.members.data() + typeobject::MEMBER_FIRST + i * typeobject::MEMBER_SIZE;
    wire::Write(at, 0, Find(member.type));
    wire::Write<const void*>(at, 8, &name);
  }
  wire::Write(entry.members.data(), typeobject::MEMBER_COUNT, static_cast<int64_t>(count));
  wire::Write<void*>(object, typeobject::MEMBERS, entry.members.data());
}

const TypeShape* CoreDataTypes::ShapeOf(const void* type) const {
  std::lock_guard lock(mutex_);
  auto found = byObject_.find(type);
  return found != byObject_.end() ? &found->second->shape : nullptr;
}

std::string CoreDataTypes::NameOf(const void* type) const {
  const TypeShape* shape = ShapeOf(type);
  if (shape == nullptr) return "?";
  return shape->id.rfind(DATATYPE_PREFIX, 0) == 0 ? shape->id.substr(sizeof(DATATYPE_PREFIX) - 1) : shape->id;
}

int64_t CoreDataTypes::LiveValues(const std::string& id) const {
  std::lock_guard lock(mutex_);
  auto made = made_.find(id);
  return made != made_.end() ? made->second->live : 0;
}

void CoreDataTypes::CountValues(const void* type, int64_t delta) {
  std::lock_guard lock(mutex_);
  auto found = byObject_.find(type);
  if (found == byObject_.end()) return;
  found->second->live += delta;
  if (found->second->live < 0) {
    found->second->live = 0;
    CoreContext::RecordFault("a value of " + NameOf(type) + " was destroyed that was never constructed");
  }
}

void CoreDataTypes::LogConversion(const std::string& tag) {
  std::lock_guard lock(mutex_);
  conversionsRun_.push_back(tag);
}

std::vector<std::string> CoreDataTypes::ConversionsRun() const {
  std::lock_guard lock(mutex_);
  return conversionsRun_;
}

int64_t CoreDataTypes::ReferencesHeld() const {
  std::lock_guard lock(mutex_);
  int64_t held = -published_;
  for (const auto& [id, made] : made_) held += static_cast<int64_t>(made->block[0] / wire::ONE_REFERENCE) - 1;
  return held;
}

void CoreDataTypes::Clear() {
  std::lock_guard lock(mutex_);
  if (const int64_t held = ReferencesHeld(); held > 0)
    CoreContext::RecordFault(std::to_string(held) + " references to data types were not released at unload");
  published_ = 0;
  byObject_.clear();
  made_.clear();
  shapes_.clear();
  conversionsRun_.clear();
  class_ = nullptr;
}

std::vector<CoreMethod> DataTypeLibMethods() {
  return {{"GetDataType@42dceee8812f317d", MHOST_TRACED(GetDataType)},
          {"GetTupleMemberOffsets@24b12f4145a61677", MHOST_TRACED(GetTupleMemberOffsets)},
          {"PrivateIsBaseOfOrSame@a9fca32001dc6064", MHOST_TRACED(IsBaseOfOrSame)},
          {"PrivateHandleUnreferencedType@0", MHOST_TRACED(HandleUnreferencedType)}};
}

}  // namespace mhost
