#pragma once

#include <QDateTime>
#include <QString>

struct lua_State;

// Host functions for logging, message boxes, the script files and modules, the system time,
// the network interfaces and a counter. The Lua names are those of the registration table.
namespace KeltoManager::Lua::SystemFunctions {

// "Wed Jan 3 09:04:05 2024": English names and blanks, whatever the user's locale.
QString timeText(const QDateTime& time);

// GetSystemTime (): the local time as timeText writes it.
int currentTime(lua_State* state);
// _print (text), _error (text): the last argument on the "LUAPRINT" channel at trace and
// critical level.
int printLine(lua_State* state);
int errorLine(lua_State* state);
// include (module): runs ":/scripts/" + module + ".lua" (the last argument) once per state;
// true, or false when the file does not exist or the name leaves the script folder. A module
// that fails, or returns a text, is reported and counts as included.
int include(lua_State* state);
// _msgbox (title, text): an information box, and the text logged at critical level.
int messageBox(lua_State* state);
// _readString (path): the text of the script file, or nil.
int readString(lua_State* state);
// _getFiles (folder): a table of the names of the files in the script folder; empty when
// there is no such folder.
int getFiles(lua_State* state);
// _fileExists (path), _folderExists (path): booleans.
int fileExists(lua_State* state);
int folderExists(lua_State* state);
// _net_isInterfaceUp (name): whether an enabled listed interface has that readable name.
int isInterfaceUp(lua_State* state);
// _inc_u16 (): the next value of one process-wide counter running 1 to 255, as a float.
int nextCounterValue(lua_State* state);

} // namespace KeltoManager::Lua::SystemFunctions
