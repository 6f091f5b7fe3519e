// vldb: databases, the directory, agents and mail of the core, from the command line.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "vlcore/vlcore.h"

namespace vldb {

// The command line after the command word: options ("--name VALUE", or flags without a
// value) and the plain words in order.
class Args {
  public:
    Args(int argc, char** argv, const std::vector<std::string>& flags);
    bool Has(const std::string& option) const { return values_.count(option) != 0; }
    std::string Get(const std::string& option, const std::string& fallback = "") const;
    std::vector<std::string> All(const std::string& option) const;
    const std::vector<std::string>& words() const { return words_; }
    bool ok() const { return ok_; }

  private:
    std::multimap<std::string, std::string> values_;
    std::vector<std::string> words_;
    bool ok_ = true;
};

// Prints "vldb: WHAT: TEXT (status N)" and gives 1.
int Fail(const std::string& what, CoreStatus status);
int Usage();

// Item values from text.
bool ParseTime(const std::string& text, TIMEDATE* time);         // "YYYY-MM-DD[ HH:MM[:SS]]"
bool ParseTimeOfDay(const std::string& text, uint32_t* ticks);   // "HH:MM[:SS]"
std::string ListValue(const std::vector<std::string>& entries);  // unprefixed text list
std::vector<std::string> Split(const std::string& text, char separator);
// Writes "Name[:type]=value" into the note.
CoreStatus WriteItemSpec(CoreNote note, const std::string& spec, std::string* error);

// Opens (creating from no template when create is set and it is missing).
CoreStatus OpenOrCreate(const std::string& path, bool create, CoreDb* db);

int Create(const Args& a);
int NoteCommand(const Args& a);
int Dump(const Args& a);
int Search(const Args& a);
int Server(const Args& a);
int Person(const Args& a);
int Group(const Args& a);
int Agent(const Args& a);
int Id(const Args& a);
int Send(const Args& a);

}  // namespace vldb
