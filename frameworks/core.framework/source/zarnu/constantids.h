#pragma once
// Constant identifiers that much code names: the url schemes and the application types. One copy of
// each serves the whole module; the value words are computed at build time, and the records are reset
// at exit.
#include "zarnu/utilities/apibaseid.h"

namespace zarnu {

extern Id URLSCHEME_HANDLER;
extern Id URLSCHEME_FILE;
extern Id URLSCHEME_AUTHORITY;
extern Id URLSCHEME_RELATIVE;
extern Id URLSCHEME_VOLUME;
extern Id URLSCHEME_NETWORK;
extern Id URLSCHEME_STORAGE;
extern Id URLSCHEME_ZIP;
extern Id URLSCHEME_GZIP;
extern Id URLSCHEME_MEMORY;
extern Id URLSCHEME_TCP;
extern Id URLSCHEME_WEBSOCKET;
extern Id URLSCHEME_WEBSOCKETSECURE;
extern Id URLSCHEME_HTTP;
extern Id URLSCHEME_HTTPS;
extern Id URLSCHEME_FTP;
extern Id URLSCHEME_SFTP;
extern Id URLSCHEME_PERFORCE;
extern Id URLSCHEME_CRYPTO;
extern Id URLSCHEME_CACHE;
extern Id URLSCHEME_PIPE;
extern Id URLSCHEME_STDOUT;
extern Id URLSCHEME_STDERR;
extern Id URLSCHEME_STDIN;
extern Id URLSCHEME_APKASSET;
extern Id APPLICATIONTYPE_MODELER;
extern Id APPLICATIONTYPE_RENDERER;
extern Id APPLICATIONTYPE_VIEWER;
extern Id APPLICATIONTYPE_PLAYER;
extern Id APPLICATIONTYPE_EDITOR;
extern Id APPLICATIONTYPE_CONVERTER;
extern Id APPLICATIONTYPE_SERVER;
extern Id APPLICATIONTYPE_COMMANDLINE;
extern Id APPLICATIONTYPE_INSTALLER;
extern Id APPLICATIONTYPE_UPDATER;
extern Id APPLICATIONTYPE_LAUNCHER;

}  // namespace zarnu
