#include "mhost/app/resources.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "mhost/app/constants.h"
#include "mhost/app/host_application.h"
#include "mhost/app/session.h"
#include "mhost/core/allocator.h"
#include "mhost/core/objects.h"
#include "mhost/core/trace.h"
#include "mhost/core/wire.h"

namespace mhost {

namespace {

// Problems told of one folder: enough for an author to mend a file, never a flood.
constexpr size_t MAXIMUM_PROBLEMS = 20;

// One word, quoted text or key=value pair of a line. A value may be quoted too: label=4 gives key
// label and text 4, while default="a b" gives key default, text a b and quoted set.
struct Token {
  std::string key;  // set for key=value
  std::string text;
  bool quoted = false;
};

// Splits one line; false with the reason on a bad quote.
bool Tokenize(const std::string& line, std::vector<Token>* tokens, std::string* error) {
  size_t at = 0;
  while (at < line.size()) {
    const char c = line[at];
    // Folder files are read in binary, so the carriage return of a CRLF line end arrives here and
    // counts as a blank.
    if (c == ' ' || c == '\t' || c == '\r') {
      ++at;
      continue;
    }
    if (c == ';') break;  // a comment runs to the end of the line
    Token token;
    while (at < line.size() && line[at] != '"' && line[at] != ' ' && line[at] != '\t' && line[at] != '\r') {
      // Just the first = splits, and only after some text: a=b=c gives key a and text b=c, while
      // =b stays one plain word.
      if (line[at] == '=' && token.key.empty() && !token.text.empty()) {
        token.key = token.text;
        token.text.clear();
      } else {
        token.text += line[at];
      }
      ++at;
    }
    if (at < line.size() && line[at] == '"') {
      // After key= the text is empty again, so a quote is allowed there but not in ab"c".
      if (!token.text.empty()) {
        *error = "a quote inside a word";
        return false;
      }
      token.quoted = true;
      ++at;
      bool closed = false;
      while (at < line.size()) {
        char d = line[at++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d == '\\') {
          if (at == line.size()) break;
          const char e = line[at++];
          d = e == 'n' ? '\n' : e == 't' ? '\t' : e;
          if (e != 'n' && e != 't' && e != '\\' && e != '"') {
            *error = std::string("unknown escape \\") + e;
            return false;
          }
        }
        token.text += d;
      }
      if (!closed) {
        *error = "unterminated text";
        return false;
      }
      if (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r') {
        *error = "text followed by a word without a space";
        return false;
      }
    }
    tokens->push_back(std::move(token));
  }
  return true;
}

// Takes a whole decimal number in int32 range; 12x, 1.5, an empty word and a quoted "12" are
// refused.
bool ParseInt(const Token& token, int32_t* value) {
  if (token.quoted || token.text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long parsed = std::strtoll(token.text.c_str(), &end, 10);
  // errno catches what is too big for long long, the range check what is too big for int32_t;
  // value is left alone on failure.
  if (errno != 0 || *end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX) return false;
  *value = static_cast<int32_t>(parsed);
  return true;
}

bool IsName(const Token& token) {
  if (token.quoted || !token.key.empty() || token.text.empty()) return false;
  return std::all_of(token.text.begin(), token.text.end(), [](unsigned char c) {
    return std::isalnum(c) != 0 || c == '_' || c == '.' || c == '-';
  });
}

const std::set<std::string>& ElementTypes() {
  static const std::set<std::string> types{"bool", "int32", "real", "text", "button", "container", "group"};
  return types;
}

bool IsPlain(const Token& token) {
  return token.key.empty();
}

class Parser {
 public:
  explicit Parser(ResourceContent* content) : content_(content) {}

  bool Line(const std::vector<Token>& tokens, std::string* error) {
    if (tokens.empty()) return true;
    const Token& head = tokens.front();
    if (!IsPlain(head) || head.quoted) return Fail(error, "a statement starts with a keyword");
    const std::string& word = head.text;
    // Blank and comment lines may precede the header, as they return above before this check.
    if (!sawHeader_) {
      int32_t version = 0;
      if (word != "mres" || tokens.size() != 2 || !ParseInt(tokens[1], &version) || version != 1) {
        return Fail(error, "the file does not start with \"mres 1\"");
      }
      sawHeader_ = true;
      return true;
    }
    if (word == "end") return End(tokens, error);
    if (description_ != nullptr) return DescriptionLine(tokens, error);
    if (!menuStack_.empty()) return MenuLine(tokens, error);
    if (word == "string") return StringLine(tokens, error);
    if (word == "description" || word == "menu") {
      if (tokens.size() != 2 || !IsName(tokens[1])) return Fail(error, word + " needs one name");
      const std::string& name = tokens[1].text;
      if (word == "description") {
        if (content_->descriptions.count(name) != 0)
          return Fail(error, "description " + name + " given twice");
        description_ = &content_->descriptions[name];
        description_->name = name;
      } else {
        if (content_->menus.count(name) != 0) return Fail(error, "menu " + name + " given twice");
        Menu& menu = content_->menus[name];
        menu.name = name;
        menuStack_.push_back(&menu.entries);
      }
      return true;
    }
    return Fail(error, "unknown statement " + word);
  }

  // Called after the last line, since only then is a missing end or an empty text visible.
  bool Finish(std::string* error) {
    if (!sawHeader_) return Fail(error, "the file does not start with \"mres 1\"");
    if (description_ != nullptr || !menuStack_.empty()) return Fail(error, "a block is not closed by end");
    return true;
  }

 private:
  static bool Fail(std::string* error, const std::string& reason) {
    *error = reason;
    return false;
  }

  bool End(const std::vector<Token>& tokens, std::string* error) {
    if (tokens.size() != 1) return Fail(error, "end takes nothing");
    if (description_ != nullptr) {
      description_ = nullptr;
      return true;
    }
    if (menuStack_.empty()) return Fail(error, "end without a block");
    menuStack_.pop_back();
    return true;
  }

  bool StringLine(const std::vector<Token>& tokens, std::string* error) {
    int32_t id = 0;
    if (tokens.size() != 3 || !ParseInt(tokens[1], &id) || !tokens[2].quoted || !IsPlain(tokens[2])) {
      return Fail(error, "string needs an id and a quoted text");
    }
    if (!content_->strings.emplace(id, tokens[2].text).second) {
      return Fail(error, "string " + std::to_string(id) + " given twice");
    }
    return true;
  }

  bool DescriptionLine(const std::vector<Token>& tokens, std::string* error) {
    DescriptionElement element;
    if (tokens.front().text != "element" || tokens.size() < 3 || !ParseInt(tokens[1], &element.id) ||
        !IsName(tokens[2])) {
      return Fail(error, "a description holds lines \"element <id> <type> [key=value ...]\"");
    }
    if (ElementTypes().count(tokens[2].text) == 0) {
      std::string types;
      for (const auto& type : ElementTypes()) types += (types.empty() ? "" : ", ") + type;
      return Fail(error, "unknown element type " + tokens[2].text + " (the types are " + types + ")");
    }
    element.type = tokens[2].text;
    for (const auto& existing : description_->elements) {
      if (existing.id == element.id)
        return Fail(error, "element " + std::to_string(element.id) + " given twice");
    }
    std::set<std::string> seen;
    for (size_t i = 3; i < tokens.size(); ++i) {
      const Token& attribute = tokens[i];
      if (attribute.key.empty() || !seen.insert(attribute.key).second) {
        return Fail(error, "attributes are key=value, each key once");
      }
      if (attribute.key == "default") {
        element.defaultValue = attribute.text;
      } else if (attribute.key == "label" || attribute.key == "parent") {
        Token number;
        number.text = attribute.text;
        int32_t value = 0;
        if (attribute.quoted || !ParseInt(number, &value)) return Fail(error, attribute.key + " takes an id");
        (attribute.key == "label" ? element.label : element.parent) = value;
      } else {
        return Fail(error, "unknown attribute " + attribute.key);
      }
    }
    if (element.parent != 0) {
      auto parent = std::find_if(description_->elements.begin(), description_->elements.end(),
                                 [&](const DescriptionElement& e) { return e.id == element.parent; });
      if (parent == description_->elements.end() ||
          (parent->type != "group" && parent->type != "container")) {
        return Fail(error, "parent " + std::to_string(element.parent) + " is no earlier group or container");
      }
    }
    description_->elements.push_back(std::move(element));
    return true;
  }

  // Adds an entry to the innermost open block. The entry ids are 1 submenu, 2 separator, 3 command
  // and 5 section; a submenu or section then opens its own entry list for the lines up to its end.
  bool MenuLine(const std::vector<Token>& tokens, std::string* error) {
    const std::string& word = tokens.front().text;
    std::vector<MenuEntry>* entries = menuStack_.back();
    MenuEntry entry;
    const bool titled = tokens.size() == 2 && tokens[1].quoted && IsPlain(tokens[1]);
    if (word == "submenu" && titled) {
      entry.id = 1;
    } else if (word == "command" && titled) {
      entry.id = 3;
    } else if ((word == "separator" || word == "section") && tokens.size() == 1) {
      entry.id = word == "separator" ? 2 : 5;
    } else {
      return Fail(error, "a menu holds submenu \"title\", section, command \"name\" and separator");
    }
    if (titled) entry.text = tokens[1].text;
    entries->push_back(std::move(entry));
    // Taken after the push, because the pointer must lead into the stored entry, not the local one
    // that was moved from.
    if (word == "submenu" || word == "section") menuStack_.push_back(&entries->back().entries);
    return true;
  }

  ResourceContent* content_;
  bool sawHeader_ = false;
  Description* description_ = nullptr;
  // Entries of the open blocks; a block's vector gets no new element while an inner block is open.
  std::vector<std::vector<MenuEntry>*> menuStack_;
};

// Labels must name strings of the same resource.
bool CheckLabels(const ResourceContent& content, std::string* error) {
  for (const auto& [name, description] : content.descriptions) {
    for (const auto& element : description.elements) {
      // Label 0 means no label.
      if (element.label != 0 && content.strings.count(element.label) == 0) {
        *error = "description " + name + ": element " + std::to_string(element.id) + " has label " +
                 std::to_string(element.label) + ", which is no string";
        return false;
      }
    }
  }
  return true;
}

// Moves part into the joined content and stops at the first id or name already there. On failure
// into is half filled, which ParseResourceFolder answers by dropping it.
bool Merge(ResourceContent&& part, ResourceContent* into, std::string* error) {
  for (auto& [id, text] : part.strings) {
    if (!into->strings.emplace(id, std::move(text)).second) {
      *error = "string " + std::to_string(id) + " given twice";
      return false;
    }
  }
  for (auto& [name, description] : part.descriptions) {
    if (!into->descriptions.emplace(name, std::move(description)).second) {
      *error = "description " + name + " given twice";
      return false;
    }
  }
  for (auto& [name, menu] : part.menus) {
    if (!into->menus.emplace(name, std::move(menu)).second) {
      *error = "menu " + name + " given twice";
      return false;
    }
  }
  return true;
}

// lineNumber is the line being parsed, counted from 1; a failure in Finish carries the number of
// the last line, or 0 for an empty text.
bool ParseText(const std::string& text, ResourceContent* content, int* lineNumber, std::string* reason) {
  Parser parser(content);
  std::istringstream lines(text);
  std::string line;
  *lineNumber = 0;
  while (std::getline(lines, line)) {
    ++*lineNumber;
    std::vector<Token> tokens;
    if (!Tokenize(line, &tokens, reason) || !parser.Line(tokens, reason)) return false;
  }
  return parser.Finish(reason);
}

// As ParseText, but past a bad line to the end, so that an author sees every problem of the file at
// once: "name:line: reason" each. A file without its header says only that.
bool ParseTextFully(const std::string& text, const std::string& name, ResourceContent* content,
                    std::vector<std::string>* problems) {
  Parser parser(content);
  std::istringstream lines(text);
  std::string line, reason;
  int lineNumber = 0;
  const size_t before = problems->size();
  while (std::getline(lines, line) && problems->size() < MAXIMUM_PROBLEMS) {
    ++lineNumber;
    std::vector<Token> tokens;
    if (!Tokenize(line, &tokens, &reason) || !parser.Line(tokens, &reason)) {
      problems->push_back(name + ":" + std::to_string(lineNumber) + ": " + reason);
      if (lineNumber == 1 && reason.find("mres 1") != std::string::npos) return false;
    }
  }
  if (problems->size() < MAXIMUM_PROBLEMS && !parser.Finish(&reason))
    problems->push_back(name + ":" + std::to_string(lineNumber) + ": " + reason);
  return problems->size() == before;
}

}  // namespace

// For text that stands alone: labels must name strings in the same text. content may hold partial
// results on failure.
bool ParseResourceText(const std::string& text, ResourceContent* content, std::string* error) {
  int lineNumber = 0;
  std::string reason;
  if (!ParseText(text, content, &lineNumber, &reason)) {
    *error = "line " + std::to_string(lineNumber) + ": " + reason;
    return false;
  }
  return CheckLabels(*content, error);
}

bool ParseResourceFolder(const std::string& directory, ResourceContent* content, std::string* error) {
  std::vector<std::string> problems;
  if (ParseResourceFolder(directory, content, &problems)) return true;
  error->clear();
  for (const auto& problem : problems) *error += (error->empty() ? "" : "\n") + problem;
  return false;
}

bool ParseResourceFolder(const std::string& directory, ResourceContent* content,
                         std::vector<std::string>* problems) {
  std::error_code failure;
  if (directory.empty() || !std::filesystem::is_directory(directory, failure)) {
    problems->push_back(directory + ": no such folder");
    return false;
  }
  std::vector<std::filesystem::path> files;
  for (const auto& item : std::filesystem::directory_iterator(directory, failure)) {
    if (item.is_regular_file(failure) && item.path().extension() == ".mres") files.push_back(item.path());
  }
  if (failure) {
    problems->push_back(directory + ": " + failure.message());
    return false;
  }
  std::sort(files.begin(), files.end());
  ResourceContent all;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) {
      problems->push_back(file.filename().string() + ": cannot be read");
      continue;
    }
    ResourceContent part;
    std::string reason;
    if (!ParseTextFully(text.str(), file.filename().string(), &part, problems)) continue;
    if (!Merge(std::move(part), &all, &reason)) problems->push_back(file.filename().string() + ": " + reason);
  }
  if (!problems->empty()) return false;
  // Labels may name strings of another file of the folder.
  std::string unlabelled;
  if (!CheckLabels(all, &unlabelled)) {
    problems->push_back(unlabelled);
    return false;
  }
  *content = std::move(all);
  return true;
}

}  // namespace mhost

namespace mhost {

// A malformed host resource is a recorded fault, not a failure: the loader goes on with empty
// content.
ResourceLoader::ResourceLoader(Allocator& allocator, const std::string& hostResource)
    : allocator_(allocator) {
  host_ = std::make_unique<Resource>();
  host_->host = true;
  std::string error;
  if (!ParseResourceText(hostResource, &host_->content, &error)) {
    Session::RecordFault("the host's own resource is malformed: " + error);
    host_->content = ResourceContent();
  }
  if (!MakeStrings(host_.get())) Session::RecordFault("no memory for the host's own resource");
}

ResourceLoader::~ResourceLoader() {
  for (auto& resource : loaded_) FreeStrings(resource.get());
  FreeStrings(host_.get());
}

// Makes a string object for each string. On failure the ones already made are released again, so a
// resource has all its strings or none.
bool ResourceLoader::MakeStrings(Resource* resource) {
  for (const auto& [id, text] : resource->content.strings) {
    void* object = MakeStringObject(allocator_, text);
    if (object == nullptr) {
      FreeStrings(resource);
      return false;
    }
    resource->strings[id] = object;
  }
  return true;
}

// Clearing the map makes a second call do nothing, which lets the destructor follow ReleaseAll.
void ResourceLoader::FreeStrings(Resource* resource) {
  for (auto& [id, object] : resource->strings) ReleaseObject(allocator_, object);
  resource->strings.clear();
}

ResourceLoader::Resource* ResourceLoader::Load(const std::string& directory) {
  auto resource = std::make_unique<Resource>();
  resource->directory = directory;
  if (!ParseResourceFolder(directory, &resource->content, &lastError_)) {
    // The author's file:line: reason lines, each a refusal of the load.
    size_t start = 0;
    for (size_t end = lastError_.find('\n'); start <= lastError_.size(); end = lastError_.find('\n', start)) {
      if (Session::Current() != nullptr)
        Session::Current()->App().Refuse(
            "resource folder " + directory +
            " not loaded: " + lastError_.substr(start, end == std::string::npos ? end : end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return nullptr;
  }
  if (!MakeStrings(resource.get())) {
    lastError_ = directory + ": out of memory";
    return nullptr;
  }
  lastError_.clear();
  loaded_.push_back(std::move(resource));
  return loaded_.back().get();
}

// Replaces the content under the same address, so handles the plug-in holds go on working. The new
// folder is read and its strings made first; until both succeed the old content is untouched.
bool ResourceLoader::Reload(Resource* resource, const std::string& directory) {
  Resource fresh;
  fresh.directory = directory;
  if (!ParseResourceFolder(directory, &fresh.content, &lastError_)) return false;
  if (!MakeStrings(&fresh)) {
    lastError_ = directory + ": out of memory";
    return false;
  }
  lastError_.clear();
  FreeStrings(resource);
  resource->directory = std::move(fresh.directory);
  resource->content = std::move(fresh.content);
  resource->strings = std::move(fresh.strings);
  return true;
}

void ResourceLoader::Free(Resource* resource, bool mainResource) {
  freeFlags_.push_back(mainResource);
  auto it = std::find_if(loaded_.begin(), loaded_.end(), [&](const auto& r) { return r.get() == resource; });
  if (it == loaded_.end()) return;
  FreeStrings(it->get());
  loaded_.erase(it);
}

// Only compares addresses and never reads through handle; one that matches nothing ends in a fault
// and null. The host's own resource is accepted as well.
ResourceLoader::Resource* ResourceLoader::Find(const void* handle, const char* entry) {
  if (handle == host_.get()) return host_.get();
  for (auto& resource : loaded_) {
    if (resource.get() == handle) return resource.get();
  }
  Session::RecordFault(std::string(entry) + " given a handle that is no loaded resource");
  return nullptr;
}

// Searches the host's own resource only; menus in loaded folders are not considered. Null if there
// is none of that name.
const Menu* ResourceLoader::FindMenu(const std::string& name) const {
  auto it = host_->content.menus.find(name);
  return it == host_->content.menus.end() ? nullptr : &it->second;
}

std::vector<const ResourceLoader::Resource*> ResourceLoader::Loaded() const {
  std::vector<const Resource*> resources;
  for (const auto& resource : loaded_) resources.push_back(resource.get());
  return resources;
}

// Reports and releases what plug-ins left loaded, then the host's strings too; afterwards a string
// lookup in the host resource gives the empty string.
void ResourceLoader::ReleaseAll() {
  for (auto& resource : loaded_) {
    Session::RecordFault("resource " + resource->directory + " was never freed");
    FreeStrings(resource.get());
  }
  loaded_.clear();
  FreeStrings(host_.get());
}

// Indentation is for the reader only, as Tokenize drops it; the nesting comes from submenu,
// section and end. Here Tools holds a section, which holds one command, so the last three end
// lines close the section, Tools and the menu.
const std::string& DefaultHostResource() {
  static const std::string text = R"(mres 1
; The editor's main menu, as the host builds it.
menu M_EDITOR
  submenu "File"
    command "IDM_NEW"
    command "IDM_OPEN"
    separator
    command "IDM_SAVE"
  end
  submenu "Edit"
    command "IDM_UNDO"
    command "IDM_REDO"
  end
  submenu "Tools"
    section
      command "IDM_PLUGIN_MANAGER"
    end
  end
end
)";
  return text;
}

namespace {

ResourceLoader& Loader() {
  return Host().App().Resources();
}

// word points at a variable holding the object. A bad argument is a fault and yields empty text,
// which ParseResourceFolder refuses as a folder.
std::string WordText(const void* word, bool filename, const char* entry) {
  std::string text;
  const void* object = word == nullptr ? nullptr : wire::ReadPointer(word, 0);
  if (!(filename ? FilenameObjectText(object, &text) : StringObjectText(object, &text))) {
    Session::RecordFault(std::string(entry) + (filename ? " given no file name" : " given no string"));
    text.clear();
  }
  return text;
}

void* LoadResource(const void* directory) {
  Host().App().CountCall(TABLE_RESOURCES, 0);
  if (Host().Options().failResourceLoad) return nullptr;
  return Loader().Load(WordText(directory, true, "resource 15.0"));
}

void* GetHostResource() {
  Host().App().CountCall(TABLE_RESOURCES, 1);
  return Loader().HostResource();
}

const void* LoadResourceString(void* handle, int32_t id) {
  Host().App().CountCall(TABLE_RESOURCES, 2);
  ResourceLoader::Resource* resource = Loader().Find(handle, "resource 15.2");
  if (resource != nullptr) {
    auto it = resource->strings.find(id);
    if (it != resource->strings.end()) return &it->second;
  }
  return Host().App().EmptyString();
}

bool HasDescription(void* handle, const void* name) {
  Host().App().CountCall(TABLE_RESOURCES, 4);
  ResourceLoader::Resource* resource = Loader().Find(handle, "resource 15.4");
  return resource != nullptr &&
         resource->content.descriptions.count(WordText(name, false, "resource 15.4")) != 0;
}

bool ReloadResource(void* handle, const void* directory, void* /*owner*/) {
  Host().App().CountCall(TABLE_RESOURCES, 5);
  ResourceLoader::Resource* resource = Loader().Find(handle, "resource 15.5");
  if (resource == nullptr) return false;
  if (resource->host) {
    Session::RecordFault("resource 15.5 asked to reload the host's own resource");
    return false;
  }
  return Loader().Reload(resource, WordText(directory, true, "resource 15.5"));
}

void FreeResource(void* handle, bool mainResource) {
  Host().App().CountCall(TABLE_RESOURCES, 6);
  if (handle == nullptr) return;
  ResourceLoader::Resource* resource = Loader().Find(handle, "resource 15.6");
  if (resource == nullptr) return;
  if (resource->host) {
    Session::RecordFault("resource 15.6 asked to free the host's own resource");
    return;
  }
  Loader().Free(resource, mainResource);
}

}  // namespace

void InstallResourceEntries(HostApplication& app) {
  app.SetEntry(TABLE_RESOURCES, 0, MHOST_TRACED(LoadResource));
  app.SetEntry(TABLE_RESOURCES, 1, MHOST_TRACED(GetHostResource));
  app.SetEntry(TABLE_RESOURCES, 2, MHOST_TRACED(LoadResourceString));
  app.SetEntry(TABLE_RESOURCES, 4, MHOST_TRACED(HasDescription));
  app.SetEntry(TABLE_RESOURCES, 5, MHOST_TRACED(ReloadResource));
  app.SetEntry(TABLE_RESOURCES, 6, MHOST_TRACED(FreeResource));
}

}  // namespace mhost
