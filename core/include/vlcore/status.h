/* Core status codes that callers test by value. Every code is also the id of its message
 * text in the core's string table (CoreErrorText). */
#ifndef VLCORE_STATUS_H
#define VLCORE_STATUS_H

/* Codes whose numbers callers rely on. */
#define CORE_NOERROR 0
#define CORE_ERR_NO_SUCH_DB 259       /* no such database, or a name outside the data dir */
#define CORE_ERR_NO_MEMORY 263        /* out of memory */
#define CORE_ERR_CANNOT_GROW 315      /* a memory block cannot grow (64 KB less one) */
#define CORE_SHARED_CREATED 401       /* CoreSharedCreate made the block (not an error) */
#define CORE_ERR_WAIT_TIMEOUT 413     /* a wait ended without its event; a stop request */
#define CORE_ERR_WAIT_ENDED 448       /* a wait ended without its event (object closed) */
#define CORE_ERR_NO_SUCH_ITEM 546     /* no item of that name */
#define CORE_ERR_NO_SPECIAL_NOTE 578  /* the database has no such special note */
#define CORE_ERR_NOT_SIGNED 610       /* the note is not signed */
#define CORE_ERR_NO_NEWMAIL_STATE 718 /* the new-mail state is not available */
#define CORE_ERR_QUEUE_EXISTS 1121    /* CoreQueueCreate: the queue exists already */
#define CORE_ERR_QUEUE_EMPTY 1124     /* no message in the queue (or none taken by a scan) */
#define CORE_SCAN_TAKE 1130           /* scan callback: take this message and stop */
#define CORE_SCAN_REMOVE 1131         /* scan callback: remove this message and go on */

/* The core's own codes. */
#define CORE_ERR_BAD_HANDLE 4096       /* no such handle, or a handle of another kind */
#define CORE_ERR_BAD_ARGUMENT 4097     /* a required argument is missing or out of range */
#define CORE_ERR_QUEUE_FULL 4098       /* the queue holds as many messages or bytes as it may */
#define CORE_ERR_NO_SUCH_QUEUE 4099    /* no queue of that name */
#define CORE_ERR_QUEUE_DAMAGED 4100    /* the queue's shared data was not consistent */
#define CORE_ERR_WRONG_PASSWORD 4101   /* the password does not match the user ID */
#define CORE_ERR_NO_SUCH_BLOCK 4102    /* no shared block of that number or name */
#define CORE_ERR_BLOCK_TOO_SMALL 4103  /* the existing shared block is smaller than asked */
#define CORE_ERR_BLOCK_NOT_READY 4104  /* the creator of a shared block did not finish it */
#define CORE_ERR_NOTE_DAMAGED 4105     /* a stored note holds values that do not parse */
#define CORE_ERR_DATABASE 4106         /* the database file could not be read or written */
#define CORE_ERR_NOT_A_DATABASE 4107   /* the file is not a database of ours */
#define CORE_ERR_DB_EXISTS 4108        /* a database of that name exists already */
#define CORE_ERR_NO_SUCH_NOTE 4109     /* no note of that id */
#define CORE_ERR_NOTE_NOT_IN_DB 4110   /* the note belongs to no database */
#define CORE_ERR_READ_ONLY 4111        /* the database may not be written */
#define CORE_ERR_NO_SERVER_NAME 4112   /* vorlin.ini has no ServerName */
#define CORE_ERR_NO_USER_ID 4113       /* VLCORE_HOME holds no user ID */
#define CORE_ERR_NO_SUCH_PROGRAM 4114  /* no such program beside this one */
#define CORE_ERR_START_PROGRAM 4115    /* the program could not be started */
#define CORE_ERR_FILE 4116             /* a file could not be read or written */
#define CORE_ERR_NO_SUCH_FILE 4117     /* no such file */
#define CORE_ERR_NO_DIRECTORY 4118     /* the directory "directory.vdb" is missing */
#define CORE_ERR_NO_SUCH_CHARSET 4119  /* no such character-set file */
#define CORE_ERR_NAMESPACE 4120        /* VLCORE_NS unusable, or machine-wide objects failed */
#define CORE_ERR_LOCK 4121             /* a shared lock, semaphore or event is not usable */
#define CORE_ERR_NOT_INITIALIZED 4122  /* CoreInit has not been called */
#define CORE_ERR_AGENT_LINE 4123       /* an agent's action holds a line of no known kind */
#define CORE_ERR_AGENT_TIME_LIMIT 4124 /* the agent ran past its maximum execution time */
#define CORE_ERR_CANNOT_CREATE 4125    /* the run may not create documents */
#define CORE_ERR_WEB 4126              /* the address could not be retrieved */
#define CORE_ERR_BAD_URL 4127          /* the address is not one the core can retrieve */
#define CORE_ERR_TOO_LARGE 4128        /* a value or file is larger than the core takes */
#define CORE_ERR_BAD_SCHEDULE 4129     /* the schedule record cannot give a next time */
#define CORE_ERR_BAD_TIME 4130         /* time parts out of range */
#define CORE_ERR_NAME_NOT_FOUND 4131   /* the name is not in the directory */
#define CORE_ERR_ALREADY_EXISTS 4132   /* a file of that name exists already */
#define CORE_ERR_STOPPED 4133          /* the agent run was stopped */
#define CORE_ERR_NO_SUCH_PORT 4134     /* no port of the network layer is registered so */
#define CORE_ERR_SCRIPT 4135          /* a connect script failed (exit with a code, aborted) */
#define CORE_ERR_SCRIPT_SYNTAX 4136   /* a connect script holds a line it cannot run */
#define CORE_ERR_SCRIPT_TIMEOUT 4137  /* what a connect script expected did not come in time */

#endif
