// The items of agent notes.
#pragma once

namespace vlcore::agent_items {

// Gives one spelling to each item name, so that code reading an agent's note and code writing it
// use the same key. The strings are keys into stored data: if one is changed, code that uses the
// new spelling looks for an item that notes written earlier do not have under that name. Being
// inline constexpr, the names can be included by many source files without duplicate definitions.
inline constexpr const char* kTitle = "$TITLE";
inline constexpr const char* kFlags = "$Flags";
inline constexpr const char* kOwner = "$AssistOwner";
inline constexpr const char* kTrigger = "$AssistTrigger";
inline constexpr const char* kKind = "$AssistKind";
inline constexpr const char* kInterval = "$AssistInterval";
inline constexpr const char* kStart = "$AssistStart";
inline constexpr const char* kEnd = "$AssistEnd";
inline constexpr const char* kFirstDate = "$AssistFirstDate";
inline constexpr const char* kLastDate = "$AssistLastDate";
inline constexpr const char* kWeekday = "$AssistWeekday";
inline constexpr const char* kMonthDay = "$AssistMonthDay";
inline constexpr const char* kScheduleFlags = "$AssistScheduleFlags";
inline constexpr const char* kServer = "$AssistServer";
inline constexpr const char* kEnabled = "$AssistEnabled";
inline constexpr const char* kFlagWord = "$AssistFlagWord";
inline constexpr const char* kKindWord = "$AssistKindWord";
inline constexpr const char* kInfoFlags = "$AssistInfoFlags";
inline constexpr const char* kAction = "$AssistAction";
inline constexpr const char* kLastRun = "$LastRun";
inline constexpr const char* kLastElapsed = "$LastElapsed";

}  // namespace vlcore::agent_items
