#pragma once
// Constant identifiers that most units hold a copy of: the url schemes and the application types. The
// texts are fixed at build time; each unit's static initialiser hashes its own copies at load, and their
// destructors reset them at exit.
#include <cstdint>

#include "zarnu/utilities/apibaseid.h"

namespace zarnu {

// Fills the value word of each identifier from its text.
bool HashConstantIds(Id* const* ids, int64_t count);

namespace {  // one copy per unit

[[maybe_unused]] Id URLSCHEME_HANDLER{"handler", 0};
[[maybe_unused]] Id URLSCHEME_FILE{"file", 0};
[[maybe_unused]] Id URLSCHEME_AUTHORITY{"authority", 0};
[[maybe_unused]] Id URLSCHEME_RELATIVE{"relative", 0};
[[maybe_unused]] Id URLSCHEME_VOLUME{"volume", 0};
[[maybe_unused]] Id URLSCHEME_NETWORK{"network", 0};
[[maybe_unused]] Id URLSCHEME_STORAGE{"storage", 0};
[[maybe_unused]] Id URLSCHEME_ZIP{"zip", 0};
[[maybe_unused]] Id URLSCHEME_GZIP{"gzip", 0};
[[maybe_unused]] Id URLSCHEME_MEMORY{"memory", 0};
[[maybe_unused]] Id URLSCHEME_TCP{"tcp", 0};
[[maybe_unused]] Id URLSCHEME_WEBSOCKET{"webSocket", 0};
[[maybe_unused]] Id URLSCHEME_WEBSOCKETSECURE{"webSocketSecure", 0};
[[maybe_unused]] Id URLSCHEME_HTTP{"http", 0};
[[maybe_unused]] Id URLSCHEME_HTTPS{"https", 0};
[[maybe_unused]] Id URLSCHEME_FTP{"ftp", 0};
[[maybe_unused]] Id URLSCHEME_SFTP{"sftp", 0};
[[maybe_unused]] Id URLSCHEME_PERFORCE{"perforce", 0};
[[maybe_unused]] Id URLSCHEME_CRYPTO{"crypto", 0};
[[maybe_unused]] Id URLSCHEME_CACHE{"cache", 0};
[[maybe_unused]] Id URLSCHEME_PIPE{"pipe", 0};
[[maybe_unused]] Id URLSCHEME_STDOUT{"stdout", 0};
[[maybe_unused]] Id URLSCHEME_STDERR{"stderr", 0};
[[maybe_unused]] Id URLSCHEME_STDIN{"stdin", 0};
[[maybe_unused]] Id URLSCHEME_APKASSET{"apkasset", 0};

[[maybe_unused]] Id APPLICATIONTYPE_MODELER{"net.zarnu.application.modeler", 0};
[[maybe_unused]] Id APPLICATIONTYPE_RENDERER{"net.zarnu.application.renderer", 0};
[[maybe_unused]] Id APPLICATIONTYPE_VIEWER{"net.zarnu.application.viewer", 0};
[[maybe_unused]] Id APPLICATIONTYPE_PLAYER{"net.zarnu.application.player", 0};
[[maybe_unused]] Id APPLICATIONTYPE_EDITOR{"net.zarnu.application.editor", 0};
[[maybe_unused]] Id APPLICATIONTYPE_CONVERTER{"net.zarnu.application.converter", 0};
[[maybe_unused]] Id APPLICATIONTYPE_SERVER{"net.zarnu.application.server", 0};
[[maybe_unused]] Id APPLICATIONTYPE_COMMANDLINE{"net.zarnu.application.commandline", 0};
[[maybe_unused]] Id APPLICATIONTYPE_INSTALLER{"net.zarnu.application.installer", 0};
[[maybe_unused]] Id APPLICATIONTYPE_UPDATER{"net.zarnu.application.updater", 0};
[[maybe_unused]] Id APPLICATIONTYPE_LAUNCHER{"net.zarnu.application.launcher", 0};

Id* const g_constantIds[] = {
    &URLSCHEME_HANDLER,
    &URLSCHEME_FILE,
    &URLSCHEME_AUTHORITY,
    &URLSCHEME_RELATIVE,
    &URLSCHEME_VOLUME,
    &URLSCHEME_NETWORK,
    &URLSCHEME_STORAGE,
    &URLSCHEME_ZIP,
    &URLSCHEME_GZIP,
    &URLSCHEME_MEMORY,
    &URLSCHEME_TCP,
    &URLSCHEME_WEBSOCKET,
    &URLSCHEME_WEBSOCKETSECURE,
    &URLSCHEME_HTTP,
    &URLSCHEME_HTTPS,
    &URLSCHEME_FTP,
    &URLSCHEME_SFTP,
    &URLSCHEME_PERFORCE,
    &URLSCHEME_CRYPTO,
    &URLSCHEME_CACHE,
    &URLSCHEME_PIPE,
    &URLSCHEME_STDOUT,
    &URLSCHEME_STDERR,
    &URLSCHEME_STDIN,
    &URLSCHEME_APKASSET,
    &APPLICATIONTYPE_MODELER,
    &APPLICATIONTYPE_RENDERER,
    &APPLICATIONTYPE_VIEWER,
    &APPLICATIONTYPE_PLAYER,
    &APPLICATIONTYPE_EDITOR,
    &APPLICATIONTYPE_CONVERTER,
    &APPLICATIONTYPE_SERVER,
    &APPLICATIONTYPE_COMMANDLINE,
    &APPLICATIONTYPE_INSTALLER,
    &APPLICATIONTYPE_UPDATER,
    &APPLICATIONTYPE_LAUNCHER,
};

[[maybe_unused]] const bool g_constantIdsHashed =
    HashConstantIds(g_constantIds, static_cast<int64_t>(sizeof(g_constantIds) / sizeof(g_constantIds[0])));

}  // namespace

}  // namespace zarnu
