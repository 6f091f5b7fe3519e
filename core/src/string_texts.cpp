// The core's string table: the texts of the agent scheduler (13056 to 13300), of the mail
// library (0 to 230), of the port driver (0xA01 to 0xAE5 and 0x1401 to 0x14E6) and of the
// core's status codes, sorted by id.
#include "string_table.h"

namespace vlcore {

// StringText searches this by halves, so a new entry must go in at its place by id, and an id may
// appear only once. Gaps are allowed and read as "no text". The texts are returned with their
// placeholders unfilled, so whoever formats one depends on the number, kind and order of its %
// marks; 13106 takes '%p' and then '%d'. Leading and trailing spaces are part of a text. Where a
// literal is split over two lines the compiler joins the pieces, so the space at the break must be
// kept. The hex notes repeat the id: 0xA02 is 2562.
const StringEntry kStrings[] = {
    {1, "General failure."},
    {2, "A fatal error occurred."},
    {4, "The specified file attachment could not be found."},
    {5, "An invalid parameter was specified."},
    {8, "Insufficient memory."},
    {9, "Vorlin configuration is invalid or incomplete."},
    {10, "Invalid object handle specified."},
    {11, "Password is invalid."},
    {15, "The specified name could not be found."},
    {16, "Unsupported feature."},
    {23, "A password required."},
    {24, "File/Stream read failed."},
    {25, "Specified type is not supported."},
    {27, "File write failed."},
    {30, "Error Opening Profile Section."},
    {32, "Operation/Interface Not Supported."},
    {33, "Object Access Denied, not supported on this object."},
    {36, "Unknown Flags."},
    {41, "Busy."},
    {44, "Entry Not Found."},
    {46, "Logon Failed."},
    {53, "Extended Error, Unknown to MAPI."},
    {62, "Unable to complete table operation."},
    {72, "Transport Operation Cancelled."},
    {84, "Unable to send message with no recipients."},
    {89, "Operation canceled at your request."},
    {94, "Unable to Create Container."},
    {101, "Unable to Open Message Container."},
    {102, "Unable to Set Properties."},
    {117, "Unable to create draft of message."},
    {118, "Unable to Open Attachment."},
    {119, "Unable to Create Attachment."},
    {121, "Unable to Get Properties."},
    {127, "Data is corrupted."},
    {128, "Unable to obtain Native Code Page."},
    {173, "Corvane Vorlin Message Store at: "},
    {177, "Corvane Vorlin Transport Provider"},
    {180, "Off-Line"},
    {181, "Available"},
    {182, "On-Line"},
    {183, "Uploading messages..."},
    {184, "Downloading messages..."},
    {185, "Inbound Flushing..."},
    {186, "Outbound Flushing..."},
    {187, "($Inbox)"},
    {259, "Database not found"},
    {263, "Insufficient memory"},
    {315, "The memory block cannot grow any further"},
    {401, "The shared memory block was created"},
    {413, "The wait ended before the event"},
    {448, "The wait ended: the event was closed"},
    {546, "Item not found"},
    {578, "Special database object cannot be located"},
    {582, "The agent is not marked to run in the background"},
    {610, "Document has not been signed"},
    {718, "The new mail state is not available"},
    {965, "The note is not an agent"},
    {1121, "The message queue already exists"},
    {1124, "The message queue is empty"},
    {1130, "Take this message"},
    {1131, "Remove this message"},
    {1283, "Wrong type of option argument"},
    {1286, "Wrong number of arguments"},
    {1340, "Wrong type of argument, or an empty argument"},
    {1349, "Function not handled here"},
    {1368, "Function not allowed in a background agent"},
    {2328, "The web database cannot be opened"},
    {2562, "The session was closed before its request was done."},                     // 0xA02
    {2564, "The modem command could not be sent."},                                    // 0xA04
    {2568, "The request was ended because the port is closing."},                      // 0xA08
    {2576, "The request is not allowed in the port's present state."},                 // 0xA10
    {2581, "The modem answered ERROR."},                                         // 0xA15
    {2582, "The modem reports no dial tone."},                                           // 0xA16
    {2583, "The modem reports no carrier."},                                        // 0xA17
    {2584, "The number is busy."},                                                     // 0xA18
    {2586, "The modem reported an error."},                                            // 0xA1A
    {2587, "The modem does not answer."},                                              // 0xA1B
    {2588, "The number to dial holds what a modem does not dial."},                    // 0xA1C
    {2590, "The communications port does not exist."},                                 // 0xA1E
    {2591, "The communications port is already in use."},                              // 0xA1F
    {2596, "The communications port could not be opened."},                            // 0xA24
    {2597, "No such communications port."},                                            // 0xA25
    {2598, "The port driver's shared segment could not be made or mapped."},           // 0xA26
    {2599, "The port driver's shared pool could not be made or mapped."},              // 0xA27
    {2603, "Too few port parameters."},                                                // 0xA2B
    {2627, "The carrier was lost."},                                                   // 0xA43
    {2628, "bit/s: connected"},                                                        // 0xA44
    {2629, "The port number or packet size of a port that is set up cannot change."},  // 0xA45
    {2635, "The remote modem did not answer."},                                                // 0xA4B
    {2637, "The line was hung up."},                                                   // 0xA4D
    {2638, "An incoming call could not be answered:"},                                 // 0xA4E
    {2640, "The remote modem answered but did not connect."},                          // 0xA50
    {2650, "This process is not set up on the port."},                                 // 0xA5A
    {2659, "Unknown line mode command."},                                              // 0xA63
    {2786, "Cannot open the modem command file"},                                      // 0xAE2
    {2789, "The call was not connected within the dial wait time."},                   // 0xAE5
    {3589, "Unable to send mail: unresolved names or no recipients"},
    {3590, "Unable to send mail: no SendTo field"},
    {3591, "Unable to send mail: no names to look up"},
    {3596, "Unable to send mail: no MailServer setting"},
    {4096, "Invalid handle"},
    {4097, "Invalid argument"},
    {4098, "The message queue is full"},
    {4099, "No such message queue"},
    {4100, "The message queue was damaged and has been emptied"},
    {4101, "The password is incorrect"},
    {4102, "No such shared memory block"},
    {4103, "The shared memory block is smaller than asked for"},
    {4104, "The shared memory block was not finished by its creator"},
    {4105, "The document is damaged"},
    {4106, "The database file cannot be read or written"},
    {4107, "The file is not a database"},
    {4108, "The database already exists"},
    {4109, "Document not found"},
    {4110, "The document belongs to no database"},
    {4111, "The database may not be written"},
    {4112, "vorlin.ini has no ServerName"},
    {4113, "There is no user ID"},
    {4114, "The program is not installed"},
    {4115, "The program cannot be started"},
    {4116, "File read or write error"},
    {4117, "File not found"},
    {4118, "The directory (directory.vdb) is missing"},
    {4119, "Unknown character set"},
    {4120, "The namespace's shared objects cannot be used"},
    {4121, "The lock is not usable"},
    {4122, "The core library is not initialized"},
    {4123, "The agent's action holds an unknown line"},
    {4124, "The agent ran past its maximum execution time"},
    {4125, "The agent may not create documents"},
    {4126, "The address cannot be retrieved"},
    {4127, "The address cannot be retrieved by this server"},
    {4128, "The value or file is too large"},
    {4129, "The schedule is invalid"},
    {4130, "Invalid date or time"},
    {4131, "The name is not in the directory"},
    {4132, "The file already exists"},
    {4133, "The agent run was stopped"},
    {5121, "Idle"},                                                       // 0x1401
    {5122, "Answering an incoming call"},                                 // 0x1402
    {5123, "Connected to"},                                               // 0x1403
    {5124, "Calling"},                                                    // 0x1404
    {5125, "Connected (calling end) to"},                                 // 0x1405
    {5126, "Connect speed"},                                              // 0x1406
    {5127, "Active sessions"},                                            // 0x1407
    {5128, "Bytes sent"},                                                 // 0x1408
    {5129, "Bytes received"},                                             // 0x1409
    {5130, "Messages sent"},                                              // 0x140A
    {5131, "Messages received"},                                          // 0x140B
    {5132, "Retransmissions"},                                            // 0x140C
    {5133, "CRC errors"},                                                 // 0x140D
    {5134, "Port errors"},                                                // 0x140E
    {5135, "Current call"},                                               // 0x140F
    {5136, "Last call"},                                                  // 0x1410
    {5137, "Carrier speed"},                                              // 0x1411
    {5145, "Modem said"},                                                 // 0x1419
    {5146, "Sent to modem"},                                              // 0x141A
    {5147, "bit/s"},                                                      // 0x141B
    {5148, "The line was hung up on request."},                           // 0x141C
    {5149, "Answering failed:"},                                          // 0x141D
    {5156, "%04x %04x %04x %04x %04x %04x %04x %04x  %06x  %s"},          // 0x1424
    {5157, "        ... %d zero bytes left out"},                         // 0x1425
    {5158, "modems"},                                                     // 0x1426
    {5160, "Unknown key in the modem command file"},                      // 0x1428
    {5161, "Too many entries for the key in the modem command file"},     // 0x1429
    {5162, "The modem command file cannot be opened"},                    // 0x142A
    {5163, "on line"},                                                    // 0x142B
    {5164, "The port refuses the line speed"},                            // 0x142C
    {5165, "Bad escape in a value of the modem command file"},            // 0x142D
    {5171, "The port is closing, or this process is not set up on it."},  // 0x1433
    {5176, "The connect or call script failed."},                         // 0x1438
    {5180, "The line has many port or CRC errors; it may be noisy."},     // 0x143C
    {5181, "The line needed many retransmissions; it may be noisy."},     // 0x143D
    {5182, "The port driver's memory pool is full."},                     // 0x143E
    {5188, "The port number is out of range."},                           // 0x1444
    {5190, "No status record was given."},                                // 0x1446
    {5220, "Attributes"},                                                 // 0x1464
    {5221, "Name"},                                                       // 0x1465
    {5222, "Maker"},                                                      // 0x1466
    {5223, "MaxSpeed"},                                                   // 0x1467
    {5224, "FixedSpeed"},                                                 // 0x1468
    {5225, "AnswerMode"},                                                 // 0x1469
    {5226, "Reserved7"},                                                  // 0x146A
    {5227, "Reserved8"},                                                  // 0x146B
    {5228, "Reserved9"},                                                  // 0x146C
    {5229, "KeepDTR"},                                                    // 0x146D
    {5230, "SettleTicks"},                                                // 0x146E
    {5231, "CarrierIsConnect"},                                           // 0x146F
    {5232, "SkipInit"},                                                   // 0x1470
    {5233, "CarrierDetect"},                                              // 0x1471
    {5234, "RetransmitSeconds"},                                          // 0x1472
    {5250, "Commands"},                                                   // 0x1482
    {5251, "Escape"},                                                     // 0x1483
    {5252, "Init"},                                                       // 0x1484
    {5253, "Identify"},                                                   // 0x1485
    {5254, "Setup"},                                                      // 0x1486
    {5255, "Final"},                                                      // 0x1487
    {5256, "FinalFlow"},                                                  // 0x1488
    {5257, "Level0"},                                                     // 0x1489
    {5258, "Level1"},                                                     // 0x148A
    {5259, "Level2"},                                                     // 0x148B
    {5260, "Level3"},                                                     // 0x148C
    {5261, "AnswerMode"},                                                 // 0x148D
    {5262, "PreDial"},                                                    // 0x148E
    {5263, "DialPrefix2"},                                                // 0x148F
    {5264, "DialPrefix"},                                                 // 0x1490
    {5265, "DialSuffix"},                                                 // 0x1491
    {5266, "Answer"},                                                     // 0x1492
    {5267, "PreSetup"},                                                   // 0x1493
    {5268, "Reserved6"},                                                  // 0x1494
    {5269, "Reserved7"},                                                  // 0x1495
    {5280, "Responses"},                                                  // 0x14A0
    {5281, "OK"},                                                         // 0x14A1
    {5282, "Ring"},                                                       // 0x14A2
    {5283, "Connect"},                                                    // 0x14A3
    {5284, "Ignore"},                                                     // 0x14A4
    {5285, "Error"},                                                      // 0x14A5
    {5286, "Busy"},                                                       // 0x14A6
    {5287, "NoDialTone"},                                                 // 0x14A7
    {5288, "NoCarrier"},                                                  // 0x14A8
    {5289, "NoAnswer"},                                                   // 0x14A9
    {5290, "Never"},                                                      // 0x14AA
    {5310, "Secondary command files"},                                    // 0x14BE
    {5335, "The modem command file has no Attributes section:"},          // 0x14D7
    {5336, "The modem command file has no Commands section:"},            // 0x14D8
    {5337, "The modem command file has no Responses section:"},           // 0x14D9
    {5350, "Vorlin XPC Port Driver"},                                     // 0x14E6
    {13056, "Skedrin"},
    {13076, "Skedrin started"},
    {13077, "Skedrin shutdown complete"},
    {13078, "Skdr: Unable to open '%p'. Skipping database"},
    {13079, "Skdr: Database '%p' is read-only. Skipping database"},
    {13080, "Skdr: Error searching '%p' for agents"},
    {13081, "Skdr: Agent executions are disabled in '%p'"},
    {13082, "Skdr: Total daily statistics"},
    {13083, "    Total scheduled runs performed: %d"},
    {13085, "    Total event triggered runs: %d"},
    {13086, "    Total agent elapsed run time (seconds) %d"},
    {13087, "Skdr: Unable to initialize; terminating"},
    {13088, "Skdr: Unexpected error from MQGet"},
    {13089,
     "Skdr: Error executing agent '%s' in '%p', agent will be removed from current schedule"},
    {13090, "    Total scheduled runs: %d"},
    {13092, "    Total event triggered runs: %d"},
    {13093, "    Total agent elapsed run time (seconds) %d"},
    {13094, "Skdr: Logging daily statistics for %s"},
    {13095, "Skdr: Unable to read server record in Directory"},
    {13096, "Skdr: Unable to create Console Command message queue"},
    {13097, "Skdr: Daytime period is from '%s' to '%s'"},
    {13098, "Skdr: Nighttime period is from '%s' to '%s'"},
    {13099, "Skdr: Error adjusting number of Executive, Executive '%d' is still starting"},
    {13100, "Skdr: Error adjusting number of Executive, Executive '%d' is still stopping"},
    {13101, "Skdr: Agent ('%s' in '%p') printing: %s"},
    {13102, "Skdr: Agent ('%s' in '%p') error message: %s"},
    {13103, "Skdr: Agent ('%s' in '%p') message box: %s"},
    {13104, "Skdr: Error opening database '%p' after receiving agent document update message"},
    {13105, "Skdr: Received agent document update message but database '%p' is read-only"},
    {13106,
     "Skdr: Error opening document in '%p', Note ID '%d', after receiving agent document update "
     "message"},
    {13107, "Skdr: Error validating user's agent execution access"},
    {13108, "Skdr: Agent '%s' in '%p' does not have proper execution access, cannot be run"},
    {13109, "Skdr: Error attempting to read server record in Directory for server '%s'"},
    {13110, "Skdr: Unable to allocate memory for a task object"},
    {13111, "Skdr: Task initialization failure; loading agent in '%p' (Note ID %d)"},
    {13112, "Skdr: Problem attempting to limit CorvaneScript functionality"},
    {13114, "Skdr: Status report at '%s'"},
    {13115, "    Skedrin has been running since '%s'"},
    {13116, "    There are currently '%d' Agent Executives running"},
    {13117, "    There are currently '%d' agents in the Scheduled Task Queue"},
    {13118, "    There are currently '%d' databases containing agents triggered by new mail"},
    {13119, "    There are currently '%d' agents in the New Mail Event Queue"},
    {13120,
     "    There are currently '%d' databases containing agents triggered by document updates"},
    {13121, "    There are currently '%d' agents in the Document Update Event Queue"},
    {13122, "Skdr: Current control parameters in effect:"},
    {13123, "    Skdr: Daily agent cache refresh is performed at '%s'"},
    {13124, "    There are currently '%d' agents in the Eligible Queue"},
    {13125, "Skdr: Executive '%d' started"},
    {13126, "Skdr: Executive '%d' shutting down"},
    {13127, "Skdr: Problem initializing Executive '%d'"},
    {13128, "Skdr: Executive unable to find shared information block"},
    {13130, "Skdr: Another Skedrin detected on the system, only one allowed"},
    {13131, "Skdr: Unexpected error trying to load Executive"},
    {13132, "Skdr: Executive received unexpected error from MQPut"},
    {13133, "Skdr: Unexpected error from MQPut"},
    {13134, "Skdr: Unable to load agent document for '%s' in '%p'"},
    {13135, "Skdr: Only able to start '%d' Executive(s); Skedrin will continue running"},
    {13136, "Skdr: Error processing agent document update or addition."},
    {13137, "Skdr: Unable to create Executive message queue"},
    {13138, "Skdr: Executive is unable to locate the executive message event"},
    {13140, "Skdr: Problem enumerating through the database list to search for agent documents"},
    {13141, "Skdr: Problem encountered when checking '%p' for agent documents"},
    {13142, "Skdr: Agent scheduling is paused"},
    {13143, "Skdr: Agent scheduling is resumed"},
    {13144, "Skdr: Executive unable to find database access table"},
    {13146, "    Total unsuccessful runs: %d"},
    {13147, "    Total access denied runs: %d"},
    {13148, "Skdr: Executive '%d', total agent runs: %d"},
    {13149, "Skdr: Executive '%d', total elapsed run time: %d"},
    {13150, "Skdr: Console command '%s' is unknown"},
    {13151, "    The scheduling of agents is currently paused"},
    {13152, "Skdr: Executive information block previously allocated, Executive '%d'"},
    {13153, "    Skdr: Currently in sleep mode, agent executions not being performed"},
    {13154, "    Skdr: Currently in Daytime period"},
    {13155, "    Skdr: Currently in Nighttime period"},
    {13156, "Skdr: Unable to create Agent Document Update message queue"},
    {13157, "Skdr: Executive received unexpected error from MQScan"},
    {13158, "Skdr: Initialization failure, unable to start any Executive "},
    {13159,
     "Skdr: Scheduling Interval definiton in vorlin.ini contains an invalid value, the range is "
     "'%d' to '%d'"},
    {13160, "Skdr: Unable to create Document Update message queue"},
    {13162, "Skdr: Received unexpected error from MQScan of Doc Update Event Queue"},
    {13163, "Skdr: Unable to find server record for '%s' in Directory"},
    {13164,
     "Skdr: Weekend Days definiton in vorlin.ini contains invalid day, default weekend days used"},
    {13165, "    Skdr: Private Agents ACL - all users may run private agents"},
    {13166, "    Skdr: Private Agents ACL - select users may run private agents"},
    {13167,
     "    Skdr: Restricted CS Agents ACL - no users may run CS agents with restricted access"},
    {13168,
     "    Skdr: Restricted CS Agents ACL - select users may run CS agents with restricted access"},
    {13169,
     "    Skdr: Unrestricted CS Agents ACL - no users may run CS agents with unrestricted access"},
    {13170,
     "    Skdr: Unrestricted CS Agents ACL - select users may run CS agents with unrestricted "
     "access"},
    {13171, "    Skdr: The maximum number of concurrently executing agents is '%d'"},
    {13172,
     "    Skdr: The maximum number of minutes a CorvaneScript agent is allowed to run is '%d'"},
    {13173, "    Skdr: The maximum percentage of time agents are allowed to execute is '%d'"},
    {13174, "    Total erorrs: %d"},
    {13175, "Skdr: Received unexpected error from MQScan of Agent Update Event Queue"},
    {13176, "Skdr: Current debug control setting is '%s'"},
    {13177, "    Total access denials: %d"},
    {13178, "Skdr: Some Executives are still active, shutdown continue ..."},
    {13179, "Skdr: Invalid program arguments"},
    {13180, "Skdr: Agent %s in %p has expired and will be removed from schedule"},
    {13181, "Skdr: Unable to create billing message."},
    {13206, "Skdr: Agent '%s' in '%p' ran successfully; elapsed time was '%d' ticks"},
    {13207, "Skdr: Agent '%s' in '%p' added as a scheduled task"},
    {13208, "Skdr: Agent '%s' in '%p' added as a new mail triggered task"},
    {13209, "Skdr: Searching '%p' for agent documents"},
    {13210, "Skdr: Agent '%s' in '%p' is not scheduled to run before the next purge time"},
    {13211, "Skdr: Agent '%s' in '%p' is disabled"},
    {13212, "Skdr: Received new mail event from Router for '%p'"},
    {13213, "Skdr: Agent '%s' is scheduled to run next at: %s"},
    {13214, "Skdr: Cannot find new mail event queue"},
    {13215, "Skdr: Agent '%s', cannot convert next run time to text"},
    {13216, "Skdr: Start executing agent '%s' in '%p' by Executive '%d'"},
    {13218, "Skdr: Agent '%s' in '%p' added as a document update triggered task"},
    {13219,
     "Skdr: Received notification of an agent document update in '%p'; only using agents from "
     "'%p'"},
    {13220, "Skdr: Agent loaded as a result of agent document update in '%p'"},
    {13221, "    Skdr: Agent record found in New Mail Event queue"},
    {13222, "    Skdr: Agent record found in Scheduled Task queue"},
    {13223, "    Skdr: Agent record found in Eligible Task queue, marked for deletion"},
    {13224, "    Skdr: Agent record not found in internal queues"},
    {13225,
     "Skdr: Received agent docuemnt update message but agent executions are disabled in '%p'"},
    {13226, "Skdr: Agent '%s' in '%p' is not set to run on this system"},
    {13229, "    Skdr: Agent record found in Doc Update Event queue"},
    {13230,
     "Skdr: Percentage of time agents allowed to run exceeded, delaying additional agent "
     "executions"},
    {13232, "Skdr: Shared memory has been previously allocated and will be reused"},
    {13233, "Skdr: Just entered the Daytime period, control parameter settings to follow:"},
    {13234, "Skdr: Just entered the Nighttime period, control parameter settings to follow:"},
    {13236, "Skdr: Agent '%s' in '%p' has completed its schedule"},
    {13237, "Skdr: Agent '%s' in '%p' has an invalid or incomprehensible schedule"},
    {13238, "Skdr: Finished loading all tasks. Elapsed time %d minutes and %d seconds"},
    {13239,
     "Skdr: Agent '%s' in '%p' did not process all documents successfully.  Check the Agent Log "
     "for more information"},
    {13256, "Initializing"},
    {13257, "Terminating"},
    {13258, "Searching '%p' for agent documents"},
    {13259, "Idle"},
    {13260, "Scanning agent list"},
    {13261, "In sleep mode"},
    {13262, "Executive '%d': Idle"},
    {13263, "Executive '%d': Processing messages from the Manager"},
    {13264, "Executive '%d': Running agent '%s' in '%p'"},
    {13265, "Skdr: Unable to send mail to %s, no match found in Directory"},
    {13266, "Skdr: Unable to send mail to %s, multiple matches found in Directory"},
    {13267, "Paused"},
    {13286, "status"},
    {13287, "schedule"},
    {13297, "pause"},
    {13298, "debug"},
    {13299, "resume"},
    {13300, "<Unspecified>"},
};

// Computed here because the header declares kStrings without a size, so sizeof works only where
// the whole array is visible. The count follows by itself when entries are added or removed, and
// StringText uses it as the end of its search. Both constants can be used from other sources only
// because the included header declares them extern; a const at namespace scope would otherwise be
// private to this source.
const size_t kStringCount = sizeof kStrings / sizeof kStrings[0];

}  // namespace vlcore
