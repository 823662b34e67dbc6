#pragma once
// The host's resource loader: a resource folder in the stand-in's own text format (host/RESOURCES.md)
// parsed into strings by id, settings descriptions by name and menus. A handle is a loaded folder.
//
// ResourceOps (position 15):
//   0  void* (const Filename* directory): loads the folder; its handle, or null when the folder is
//      missing or malformed (the reason is kept, LastError)
//   1  void* (): the host's own resource, borrowed: the plug-in never frees it
//   2  const String* (void* handle, int32_t id): the text with that id, owned by the host until the
//      handle is freed; the shared empty string for an id the resource does not have
//   3  SettingsContainer* (const String* name): the host's menu of that name, owned by the host; null
//      when there is none (served by mhost/app/menus.h, with the container browser it needs)
//   4  bool (void* handle, const String* name): the resource holds a settings description of that name
//   5  bool (void* handle, const Filename* directory, void* owner): reads the folder again into the same
//      handle; on failure the old content stays and the answer is false; owner is not read
//   6  void (void* handle, bool mainResource): frees a handle that entry 0 gave; null does nothing
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace mhost {

class Allocator;
class HostApplication;

// One element of a settings description.
struct DescriptionElement {
  int32_t id = 0;
  std::string type;          // bool, int32, real, text, button, container, group
  int32_t label = 0;         // string id, 0 for none
  int32_t parent = 0;        // enclosing group or container, 0 for the top level
  std::string defaultValue;  // as written, empty for none
};

struct Description {
  std::string name;
  std::vector<DescriptionElement> elements;
};

// A menu entry: id 1 a sub-menu (title and entries), 2 a separator, 3 a command, 5 a section (entries).
struct MenuEntry {
  int32_t id = 0;
  std::string text;  // title of a sub-menu, name of a command
  std::vector<MenuEntry> entries;
};

struct Menu {
  std::string name;
  std::vector<MenuEntry> entries;
};

struct ResourceContent {
  std::map<int32_t, std::string> strings;
  std::map<std::string, Description> descriptions;
  std::map<std::string, Menu> menus;
};

// Parses one file of the format; false with "line N: reason" in error.
bool ParseResourceText(const std::string& text, ResourceContent* content, std::string* error);
// Reads every ".mres" file of a folder in name order; false with every problem met, one "file:line:
// reason" each (at most 20), in problems, or in error one a line.
bool ParseResourceFolder(const std::string& directory, ResourceContent* content, std::string* error);
bool ParseResourceFolder(const std::string& directory, ResourceContent* content,
                         std::vector<std::string>* problems);

class ResourceLoader {
 public:
  struct Resource {
    std::string directory;
    ResourceContent content;
    std::map<int32_t, void*> strings;  // String words handed out by entry 2
    bool host = false;
  };

  ResourceLoader(Allocator& allocator, const std::string& hostResource);
  ~ResourceLoader();
  ResourceLoader(const ResourceLoader&) = delete;
  ResourceLoader& operator=(const ResourceLoader&) = delete;

  // Null when the folder cannot be read; see LastError.
  Resource* Load(const std::string& directory);
  bool Reload(Resource* resource, const std::string& directory);
  void Free(Resource* resource, bool mainResource);
  // The main-resource flag of every free, in order.
  const std::vector<bool>& FreeFlags() const { return freeFlags_; }
  Resource* HostResource() { return host_.get(); }
  // The handle as a live resource, null (after recording a fault) when it is none.
  Resource* Find(const void* handle, const char* entry);
  const Menu* FindMenu(const std::string& name) const;
  // Handles entry 0 gave out and entry 6 has not freed yet.
  std::vector<const Resource*> Loaded() const;
  const std::string& LastError() const { return lastError_; }
  // Gives back what the plug-in left loaded; each such handle is a fault.
  void ReleaseAll();

 private:
  bool MakeStrings(Resource* resource);
  void FreeStrings(Resource* resource);

  Allocator& allocator_;
  std::unique_ptr<Resource> host_;
  std::vector<std::unique_ptr<Resource>> loaded_;
  std::string lastError_;
  std::vector<bool> freeFlags_;
};

// The host's own resource: the editor menu "M_EDITOR".
const std::string& DefaultHostResource();

void InstallResourceEntries(HostApplication& app);

}  // namespace mhost
