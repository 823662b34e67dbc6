#pragma once
// The numbers the host and a plug-in exchange, named once for the whole stand-in host. They are the
// host's side of the contract, written from what the calling code expects; the stand-in never takes
// them from a framework header.
#include <cstdint>

namespace mhost {

// Positions of the root table's sub-tables, by what they serve; files name the ones they use.
inline constexpr int32_t TABLE_GENERAL = 1;
inline constexpr int32_t TABLE_SETTINGS = 4;  // settings containers
inline constexpr int32_t TABLE_STRINGS = 5;
inline constexpr int32_t TABLE_BITMAPS = 6;
inline constexpr int32_t TABLE_FILENAMES = 9;
inline constexpr int32_t TABLE_STORED_TEXTS = 10;
inline constexpr int32_t TABLE_RESOURCES = 15;
inline constexpr int32_t TABLE_HANDED_OBJECTS = 16;  // objects a plug-in gives back
inline constexpr int32_t TABLE_OBJECTS = 18;         // scene objects
inline constexpr int32_t TABLE_DOCUMENTS = 19;
inline constexpr int32_t TABLE_VIEWS = 26;
inline constexpr int32_t TABLE_VALUES = 33;  // data values
inline constexpr int32_t TABLE_ARRAYS = 34;  // object arrays

// The action codes of the plug-in's entry function and the answers the host relies on.
inline constexpr int32_t ENTRY_SYSTEM_INIT = 1;  // first: the host table; third: the plug-in's file name
inline constexpr int32_t ENTRY_START = 2;        // answers 1 when the plug-in registered what it offers
inline constexpr int32_t ENTRY_END = 3;          // answers 1
inline constexpr int32_t ENTRY_QUERY = 4;        // answers ENTRY_QUERY_ANSWER
inline constexpr int32_t ENTRY_MESSAGE = 6;      // first: the message id; second: the message data
inline constexpr int32_t ENTRY_QUERY_ANSWER = 5;
inline constexpr int32_t ENTRY_UNHANDLED = -1;  // an action or message the plug-in does not handle
inline constexpr int32_t ENTRY_REJECTED = -3;   // system initialisation of a host too old for it

// Message ids of the entry's message action.
inline constexpr int32_t MESSAGE_LOAD_RESOURCE = 1;  // sent once after system initialisation

// Four-character keys and ids of the event containers the host hands a tool, read as big-endian
// integers.
inline constexpr int32_t KEY_X = 0x69707678;                 // 'ipvx', the mouse position on the view
inline constexpr int32_t KEY_Y = 0x69707679;                 // 'ipvy'
inline constexpr int32_t KEY_CHANNEL = 0x69706361;           // 'ipca', the input channel
inline constexpr int32_t EVENT_CURSOR_REMOVED = 0x6369726D;  // 'cirm', the cursor has left the view

// Input channels of a mouse event, and the drag channels a tool polls a drag of them on.
inline constexpr int32_t INPUT_CHANNEL_LEFT = 1;
inline constexpr int32_t INPUT_CHANNEL_RIGHT = 2;
inline constexpr int32_t INPUT_CHANNEL_MIDDLE = 3;
inline constexpr int32_t DRAG_CHANNEL_LEFT = 0xF000;
inline constexpr int32_t DRAG_CHANNEL_RIGHT = 0xF001;

// The messages the host sends a tool through its record: its settings changed (the tool answers in
// the flags at byte 8), an element of them was triggered (the element's identifier at byte 0).
inline constexpr int32_t TOOL_MESSAGE_SETTINGS_CHANGED = 17;
inline constexpr int32_t TOOL_MESSAGE_ELEMENT_TRIGGERED = 18;

// The elements of a description tool's settings panel, as a settings panel triggers them.
inline constexpr int32_t TOOL_ELEMENT_SELECT = 701;
inline constexpr int32_t TOOL_ELEMENT_RESET = 702;
inline constexpr int32_t TOOL_ELEMENT_OPTION = 703;
inline constexpr int32_t TOOL_ELEMENT_AUTO_APPLY = 704;

}  // namespace mhost
