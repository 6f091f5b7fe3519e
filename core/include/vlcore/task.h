/* The core library in a process: start and end, the server task, programs, settings, the
 * string table, the log, statistics and billing.
 *
 * Every process reads its environment once, at CoreInit:
 *   VLCORE_NS     the namespace of machine-wide objects ([A-Za-z0-9_-], at most 24; "default")
 *   VLCORE_DATA   the data directory (databases); the current directory when unset
 *   VLCORE_LOG    the log directory: vorlin.log, stats.txt, billing.bin, status.txt
 *                 (VLCORE_DATA when unset); VLCORE_CONSOLE=1 copies log lines to stderr
 *   VORLIN_INI    the settings file (VLCORE_DATA/vorlin.ini when unset)
 *   VLCORE_HOME   the user ID and location: user.id (VLCORE_DATA when unset)
 *   VLCORE_CLOCK  the core clock (vlcore/timedate.h) */
#ifndef VLCORE_TASK_H
#define VLCORE_TASK_H

#include "vlcore/types.h"

/* Start and end; calls nest (the last CoreTerm ends). argc may be 0 and argv null. */
VLCORE_API CoreStatus CoreInit(int argc, char** argv);
VLCORE_API void CoreTerm(void);

typedef int (*CoreMainEntry)(int argc, char** argv);
/* 0: the program runs its task itself. */
VLCORE_API CoreStatus CoreRunMain(CoreMainEntry entry, int argc, char** argv, void* reserved1,
                                  void* reserved2);
/* Makes the process a server task: SIGTERM, SIGINT and SIGHUP become a stop request
 * (CoreTaskIdle, CoreShouldStop). */
VLCORE_API CoreStatus CoreTaskInit(int argc, char** argv);
/* The task context value (the process id). */
VLCORE_API CoreStatus CoreTaskContext(uint32_t* context, void* reserved1, void* reserved2);
VLCORE_API CoreStatus CoreTaskEnd(CoreStatus status);
/* Waits up to one second of the core clock, less when a message reaches the task's console
 * queue (the first queue whose name begins "MQ$" that the process opened); nonzero when the
 * task must end (a stop request, or quit pending on the console queue). */
VLCORE_API int CoreTaskIdle(void);
/* Nonzero when the task is asked to stop. */
VLCORE_API int CoreShouldStop(void);
VLCORE_API void CoreYield(void);
/* code 0: forget the task's user context; 1: the effective user's name into buffer (257
 * bytes); 7: check the user ID's password through hook 9 (nonzero: wrong). */
VLCORE_API CoreStatus CoreSetTaskContext(uint16_t code, void* buffer, void* reserved);
VLCORE_API void CoreSetTaskTitle(const char* title);
/* The status line of this process, formatted from a string id (status.txt of VLCORE_LOG). */
VLCORE_API void CoreSetStatusText(uint32_t string_id, ...);

/* Workstation mode: the process counts as a workstation process (feature bit 0x20000). */
VLCORE_API CoreStatus CoreWorkstationMode(uint16_t on);
VLCORE_API CoreStatus CoreWorkstationInit(uint16_t flags);
VLCORE_API CoreStatus CoreWorkstationStart(void);
VLCORE_API CoreStatus CoreWorkstationIdle(void);
#define CORE_FEATURE_WORKSTATION 0x20000u
/* The process feature word (writable; "FeatureFlags" of vorlin.ini is or-ed in at start). */
VLCORE_API uint32_t* CoreFeatureFlags(void);
/* Code 0x901: nonzero on a server (vorlin.ini names a ServerName), 0 on a workstation. */
VLCORE_API uint32_t CorePlatformValue(uint16_t reserved, uint16_t code);
VLCORE_API uint32_t CoreCurrentProcess(void);
/* A small number for the calling thread, unique in the process (from 1). */
VLCORE_API uint32_t CoreCurrentThread(void);
VLCORE_API void CoreThreadSetup(void);

/* Programs: base names are the product's ("_skdr": a leading "_" is dropped); the program is
 * the file of that name beside the running program. */
VLCORE_API CoreStatus CoreProgramName(const char* base_name, uint16_t mode, char* buffer);
/* The process's routines that the core hands to drivers by number: 3 gives the routine that
 * shows a signal message (a CoreSignalRoutine; null while the process registered none). */
typedef void (*CoreSignalRoutine)(const char* text, uint16_t kind);
VLCORE_API void* CoreProgramText(uint16_t which);
/* Registers (or with null removes) the process's signal-message routine. */
VLCORE_API void CoreSetSignalRoutine(CoreSignalRoutine routine);
/* Starts program with the blank-separated argument text, in this process's environment and
 * directory; its process id is kept (CoreLastStartedProcess). */
VLCORE_API CoreStatus CoreStartProgram(const char* program, uint16_t reserved,
                                       const char* arguments, uint16_t mode);
VLCORE_API uint32_t CoreLastStartedProcess(void);
/* Nonzero while the process runs (a started program that ended is reaped). */
VLCORE_API int CoreProcessAlive(uint32_t process);

/* Settings of vorlin.ini: "Name=value" lines (names ignore case; "[...]" lines and lines
 * beginning ";" or "#" are skipped). */
/* Nonzero when present; copies at most maximum characters and a NUL. */
VLCORE_API int CoreIniText(const char* name, char* buffer, uint16_t maximum);
/* The value as a decimal (or 0x hexadecimal) number; 0 when absent. */
VLCORE_API int32_t CoreIniNumber(const char* name);
/* A number that changes whenever the settings file changes. */
VLCORE_API uint32_t CoreSettingsSeq(void);
/* "ServerName" into buffer (257 bytes); CORE_ERR_NO_SERVER_NAME when unset. */
VLCORE_API CoreStatus CoreServerName(char* buffer);
/* "ServerConfigFlags"; bit 0x20: billing. */
VLCORE_API CoreStatus CoreServerConfigFlags(uint32_t* flags);
/* The data directory, with no trailing "/" (257 bytes). */
VLCORE_API CoreStatus CoreDataDirectory(char* buffer);

/* The string table: the agent scheduler's texts (13056 to 13300), the mail library's (0 to
 * 230) and the texts of the status codes. The module argument is not used. Returns the
 * length copied (at most size - 1), 0 when there is no such text. */
VLCORE_API uint16_t CoreLoadString(const void* module, uint16_t id, char* buffer, uint16_t size);
/* The text of a status code ("Core status N" when it has none); returns the length. */
VLCORE_API uint16_t CoreErrorText(CoreStatus status, char* buffer, uint16_t size);
/* The same; nonzero when the text is to be shown (0 for a status marked shown). */
VLCORE_API int CoreErrorTextShow(CoreStatus status, char* buffer, uint16_t size);

/* The log: VLCORE_LOG/vorlin.log, lines "YYYY-MM-DD HH:MM:SS text" in the core clock's local
 * time. A message is the string id's text formatted with the arguments; a nonzero status adds
 * ": " and its text. */
/* (The two leading arguments are 32-bit so that the variable arguments follow them safely.) */
VLCORE_API void CoreLogMessage(uint32_t string_id, uint32_t status, ...);
VLCORE_API void CoreLogDbMessage(uint32_t string_id, uint32_t status, ...);
/* The string id's text formatted with the value. */
VLCORE_API void CoreLogStatLine(uint16_t string_id, uint16_t reserved1, uint16_t reserved2,
                                int32_t value);
/* Debug output: formatted, one log line per line of text. */
VLCORE_API void CoreDebugPrint(const char* format, ...);
/* A line of text as it stands. */
VLCORE_API void CoreLogText(uint16_t reserved1, uint16_t reserved2, uint16_t reserved3,
                            const char* text);
/* Statistics: "Facility.Name = value" lines of VLCORE_LOG/stats.txt, one per name; type 0 a
 * 32-bit number, 1 a NUL-terminated text. */
VLCORE_API CoreStatus CoreStatUpdate(const char* facility, const char* name, uint16_t flags,
                                     uint16_t type, const void* value);
/* Probe reports: appends text to the report held in the memory handle target (a NUL-ended
 * text that grows; an empty handle is an empty report). *length receives the report's new
 * length and *lines the count of its lines; either may be null. */
VLCORE_API CoreStatus CoreProbeAppend(const char* text, CoreHandle target, uint32_t* length,
                                      uint32_t* lines);
/* Billing: appends the little-endian u32 size and the record to VLCORE_LOG/billing.bin. */
VLCORE_API CoreStatus CoreBillingWrite(uint16_t billing_class, uint16_t record_type, uint16_t size,
                                       const void* record, uint16_t flags);

#endif
