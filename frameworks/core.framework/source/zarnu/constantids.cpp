/*
 * Holds the single definition behind each extern declaration in the header, so all units that name
 * one of these identifiers share the same record. With constinit the compiler rejects an
 * initialiser that is not a constant expression, so static initialisers in other units can read
 * the values whatever order the units start in. A new identifier needs both its extern line in the
 * header and its definition here.
 */
#include "zarnu/constantids.h"

namespace zarnu {

// The value word is computed from this text, so changing one letter yields a different identifier,
// while renaming the variable leaves the value as it was.
constinit Id URLSCHEME_HANDLER = Id::Constant("handler");
constinit Id URLSCHEME_FILE = Id::Constant("file");
constinit Id URLSCHEME_AUTHORITY = Id::Constant("authority");
constinit Id URLSCHEME_RELATIVE = Id::Constant("relative");
constinit Id URLSCHEME_VOLUME = Id::Constant("volume");
constinit Id URLSCHEME_NETWORK = Id::Constant("network");
constinit Id URLSCHEME_STORAGE = Id::Constant("storage");
constinit Id URLSCHEME_ZIP = Id::Constant("zip");
constinit Id URLSCHEME_GZIP = Id::Constant("gzip");
constinit Id URLSCHEME_MEMORY = Id::Constant("memory");
constinit Id URLSCHEME_TCP = Id::Constant("tcp");
constinit Id URLSCHEME_WEBSOCKET = Id::Constant("webSocket");
constinit Id URLSCHEME_WEBSOCKETSECURE = Id::Constant("webSocketSecure");
constinit Id URLSCHEME_HTTP = Id::Constant("http");
constinit Id URLSCHEME_HTTPS = Id::Constant("https");
constinit Id URLSCHEME_FTP = Id::Constant("ftp");
constinit Id URLSCHEME_SFTP = Id::Constant("sftp");
constinit Id URLSCHEME_PERFORCE = Id::Constant("perforce");
constinit Id URLSCHEME_CRYPTO = Id::Constant("crypto");
constinit Id URLSCHEME_CACHE = Id::Constant("cache");
constinit Id URLSCHEME_PIPE = Id::Constant("pipe");
constinit Id URLSCHEME_STDOUT = Id::Constant("stdout");
constinit Id URLSCHEME_STDERR = Id::Constant("stderr");
constinit Id URLSCHEME_STDIN = Id::Constant("stdin");
constinit Id URLSCHEME_APKASSET = Id::Constant("apkasset");
// From here on the texts carry the prefix net.zarnu.application, whereas the schemes above are
// bare words. The prefix is part of the hashed text and cannot be dropped.
constinit Id APPLICATIONTYPE_MODELER = Id::Constant("net.zarnu.application.modeler");
constinit Id APPLICATIONTYPE_RENDERER = Id::Constant("net.zarnu.application.renderer");
constinit Id APPLICATIONTYPE_VIEWER = Id::Constant("net.zarnu.application.viewer");
constinit Id APPLICATIONTYPE_PLAYER = Id::Constant("net.zarnu.application.player");
constinit Id APPLICATIONTYPE_EDITOR = Id::Constant("net.zarnu.application.editor");
constinit Id APPLICATIONTYPE_CONVERTER = Id::Constant("net.zarnu.application.converter");
constinit Id APPLICATIONTYPE_SERVER = Id::Constant("net.zarnu.application.server");
constinit Id APPLICATIONTYPE_COMMANDLINE = Id::Constant("net.zarnu.application.commandline");
constinit Id APPLICATIONTYPE_INSTALLER = Id::Constant("net.zarnu.application.installer");
constinit Id APPLICATIONTYPE_UPDATER = Id::Constant("net.zarnu.application.updater");
constinit Id APPLICATIONTYPE_LAUNCHER = Id::Constant("net.zarnu.application.launcher");

}  // namespace zarnu
