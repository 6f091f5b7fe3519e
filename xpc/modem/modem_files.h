// Modem command files: the text files that list a modem's commands, responses and attributes,
// compiled once into a relocatable block (a machine-wide memory handle) that every port and
// process of the machine shares through the table of XPC_SDS.
#pragma once

#include <cstdint>
#include <string>

namespace xpc {

// Sections of a compiled file, and their slot counts.
enum ModemSection : uint16_t { kSecCommands, kSecResponses, kSecAttributes, kSecSecondary };
constexpr uint16_t kCommandSlots = 19, kResponseSlots = 10, kAttributeSlots = 14;

// Statuses of the compiler.
constexpr uint16_t kErrModemKey = 0x1428;     // unknown key
constexpr uint16_t kErrModemLimit = 0x1429;   // too many entries (or the block is full)
constexpr uint16_t kErrModemOpen = 0x142A;    // the file cannot be opened (or a bad name)
constexpr uint16_t kErrModemEscape = 0x142D;  // a bad escape in a value
constexpr uint32_t kModemFileErrors = 0x40;   // port option: the file has errors

// Compiled file layout.
constexpr uint32_t kMfCommands = 2, kMfResponses = 40, kMfAttributes = 60, kMfSecondary = 88,
                   kMfTime = 90, kMfPath = 98;
// An entry of a compiled file, as read back.
struct ModemEntry {
    uint32_t speed = 0;
    uint32_t carrier = 0;
    uint16_t prefix = 0;     // prefix length of a response ending in "*" (0 otherwise)
    const char* text1 = "";  // the value
    const char* text2 = "";  // the Secondary section's file name
};

// The file's path: the data directory's modem subdirectory (text 0x1426) when it exists, else
// the data directory, joined with the file name (the part before a "#", "auto.mdm" when it is
// empty). False for a name that is not a plain file name.
bool Make_ModemPath(const char* name, std::string* path);
// The path of a plain file name in the data directory's modem subdirectory (text 0x1426) when
// it exists, else in the data directory; false for anything but a plain file name.
bool Make_DataPath(const std::string& name, std::string* path);

// Makes the selected port's first (which 0) or second (which 1) modem command file the
// compiled form of name; 0 or a status.
uint16_t Find_Script(uint16_t which, const char* name);
// Drops the selected port's reference to its first or second compiled file.
void Release_Script(uint16_t which);
// Compiles the file at path into a new table entry (*index); 0 or a status.
uint16_t Build_Script(const std::string& path, uint16_t* index);

// The n-th entry (from 0) of a slot of the compiled file in table entry index; false when
// there is none. The texts point into the compiled block, which stays until it is released.
bool Get_ModemEntry(uint16_t index, uint16_t section, uint16_t slot, uint16_t n, ModemEntry* entry);
// The selected port's compiled file to read: the second one when use_second and the port has
// one, else the first; 0 when it has none.
uint16_t ModemFileIndex(bool use_second);
// Copies text 1 (text 2 of a Secondary entry when slot is 1) of the n-th entry of a slot of
// the port's file into buffer (at most size - 1 bytes); 1 when the entry exists. Section 0 is
// Commands, 1 Attributes, 2 Secondary command files.
int Get_ModemText(bool use_second, uint16_t section, uint16_t slot, uint16_t n, char* buffer,
                  uint16_t size);

}  // namespace xpc
