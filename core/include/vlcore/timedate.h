/* The core clock, TIMEDATE values and agent schedules.
 *
 * The clock is the system's, or with VLCORE_CLOCK=fake:YYYY-MM-DDTHH:MM:SSxN a clock that
 * starts at that local time and runs N times as fast; all processes of one namespace share
 * it. Sleeps, wait time-outs and elapsed timers run on the same clock. Times of day and dates
 * are the local ones (TZ). */
#ifndef VLCORE_TIMEDATE_H
#define VLCORE_TIMEDATE_H

#include "vlcore/types.h"

#define CORE_TIME_EARLIEST 0
#define CORE_TIME_LATEST 1
#define CORE_TICKS_PER_DAY 8640000u /* hundredths of a second in a day */
#define CORE_ANY_DATE (-1)

VLCORE_API void CoreTimeNow(TIMEDATE* now);
/* which: CORE_TIME_EARLIEST or CORE_TIME_LATEST. */
VLCORE_API void CoreTimeConstant(uint16_t which, TIMEDATE* value);
/* Below 0 when a is before b, 0 when equal. A time of day sorts before every date. */
VLCORE_API int CoreTimeCompare(const TIMEDATE* a, const TIMEDATE* b);
/* Moves the time by seconds, minutes and hours (elapsed time) and by days, months and years
 * (on the local calendar, keeping the local time of day). A time of day moves round the
 * clock. The earliest and latest values stay. */
VLCORE_API CoreStatus CoreTimeAdjust(TIMEDATE* time, int32_t seconds, int32_t minutes,
                                     int32_t hours, int32_t days, int32_t months, int32_t years);
/* The target keeps its time of day and takes the local date of the source. */
VLCORE_API void CoreTimeCombine(const TIMEDATE* date_source, TIMEDATE* target);
/* 0 when the local time of day of time lies in the window [start, end): an end of 0, midnight
 * or the latest value is the end of the day, a start after the end wraps past midnight, and a
 * window of two earliest values (or equal times) holds nothing. */
VLCORE_API int CoreTimeInInterval(const TIMEDATE* time, const TIMEDATE window[2]);
/* day: days since 1970-01-01 on the local calendar, or CORE_ANY_DATE for a time of day on any
 * date; time_of_day in hundredths since midnight. */
VLCORE_API CoreStatus CoreTimeFromTimeOfDay(int32_t day, uint32_t time_of_day, TIMEDATE* result);
/* The local time of day in hundredths since midnight (0 for the earliest value). */
VLCORE_API uint32_t CoreTimeOfDayValue(const TIMEDATE* time);
/* The start of the local day of time. */
VLCORE_API CoreStatus CoreTimeDatePart(const TIMEDATE* time, uint16_t flags, TIMEDATE* result);
/* later - earlier in whole seconds (cut to the 32-bit range). */
VLCORE_API int32_t CoreTimeDiffSeconds(const TIMEDATE* later, const TIMEDATE* earlier);
/* "YYYY-MM-DD HH:MM:SS" (local), "HH:MM:SS" for a time of day; "" for the earliest value and
 * "latest" for the latest. The two leading arguments are reserved (0). */
VLCORE_API CoreStatus CoreTimeToText(const void* reserved1, const void* reserved2,
                                     const TIMEDATE* time, char* buffer, uint16_t size,
                                     uint16_t* length);

/* Time parts: local time when zone and dst are both -1, UTC when both are 0. */
typedef struct CoreTimeParts {
    int32_t year, month, day, weekday; /* weekday 1 Sunday .. 7; 0 on input = not given */
    int32_t hour, minute, second, hundredths;
    int32_t zone, dst;
    TIMEDATE time; /* the result of CoreTimeFromParts, the input of CoreTimeToParts */
} CoreTimeParts;
/* 0 with parts->time set; CORE_ERR_BAD_TIME when a part is out of range (never normalised). */
VLCORE_API CoreStatus CoreTimeFromParts(CoreTimeParts* parts);
VLCORE_API CoreStatus CoreTimeToParts(CoreTimeParts* parts);

/* Nonzero once each time that many seconds of the core clock have passed since it last gave
 * nonzero (the first call starts the timer); one timer per value, for this process. */
VLCORE_API int CoreSecondsElapsed(uint32_t seconds);
/* Sleeps on the core clock. */
VLCORE_API void CoreSleep(uint32_t milliseconds);

/* An agent's schedule record (CoreAgentSchedule, filled by CAssistant::GetSchedule). */
#define CORE_TRIGGER_SCHEDULED 1
#define CORE_TRIGGER_NEW_MAIL 2
#define CORE_TRIGGER_DOC_UPDATE 5
#define CORE_SCHEDULE_NONE 0
#define CORE_SCHEDULE_INTERVAL 1       /* every interval minutes from the window start */
#define CORE_SCHEDULE_DAILY 2          /* once a day at the window start */
#define CORE_SCHEDULE_WEEKLY 3         /* on the weekday at the window start */
#define CORE_SCHEDULE_MONTHLY 4        /* on the day of the month at the window start */
#define CORE_SCHEDULE_SKIP_WEEKEND 0x1 /* flags: no runs on the weekend days */
#define CORE_SCHEDULE_SIZE 324
typedef struct ASSISTSCHEDULESTRUCT {
    uint32_t trigger;      /* 0: CORE_TRIGGER_... */
    uint32_t reserved4;    /* 4 */
    uint32_t kind;         /* 8: CORE_SCHEDULE_... */
    uint32_t interval;     /* 12: minutes (kind 1) */
    uint32_t window_start; /* 16: time of day, hundredths */
    uint32_t window_end;   /* 20: time of day, hundredths; 0 = end of the day */
    TIMEDATE first_date;   /* 24: earliest = none */
    TIMEDATE last_date;    /* 32: earliest = none */
    uint8_t reserved40[12];
    char server[257]; /* 52: the server the agent runs on */
    uint8_t reserved309[3];
    uint32_t weekday;   /* 312: kind 3: 1 Sunday .. 7 Saturday */
    uint32_t month_day; /* 316: kind 4: 1 .. 31 (past a month's end: its last day) */
    uint32_t flags;     /* 320: CORE_SCHEDULE_SKIP_WEEKEND */
} ASSISTSCHEDULESTRUCT;
/* The first run time after base (after now when base is the earliest value): 0 with result
 * set, 1 when the schedule is complete (past its last date), CORE_ERR_BAD_SCHEDULE when the
 * record gives no time. weekend_days: bit d-1 for day d (1 Sunday). */
VLCORE_API CoreStatus CoreNextScheduleTime(const ASSISTSCHEDULESTRUCT* schedule,
                                           const TIMEDATE* base, uint16_t weekend_days,
                                           TIMEDATE* result);

#endif
