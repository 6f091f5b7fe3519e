/* Web retrieval without the network: the page of "http://HOST/PATH" (or "https:") is the file
 * VLCORE_DATA/web/HOST/PATH ("index.html" for an empty PATH or one ending "/"; a query or
 * fragment is left out). An address that leads anywhere else (another scheme, no host, "..",
 * a link out of the folder) fails with CORE_ERR_WEB, as a page that cannot be reached. */
#ifndef VLCORE_WEB_H
#define VLCORE_WEB_H

#include "vlcore/types.h"

typedef struct CoreUrl {
    char scheme[16];
    char path[257]; /* HOST/PATH, checked */
} CoreUrl;

VLCORE_API CoreStatus CoreUrlParse(const char* text, CoreUrl* parsed);
/* The address with text resolved against it, in a plain block (CoreFree). */
VLCORE_API CoreStatus CoreUrlResolve(const CoreUrl* parsed, const char* text, char** resolved);
/* An option word from a number (number nonzero) or time value. */
VLCORE_API uint32_t CoreWebOption(const void* value, uint16_t type, int number);
/* Stores the page as a note of the web database ("Form" "WebPage", "URL", "Body"). */
VLCORE_API CoreStatus CoreWebRetrieve(CoreDb web_db, const char* address, void* reserved1,
                                      void* reserved2, uint32_t option, void* reserved3,
                                      const char* form, void* reserved4, void* reserved5,
                                      void* reserved6, CoreNote* note);
/* The first line of the page holding text (any line when text is empty), at most maximum
 * bytes and a NUL into buffer. */
VLCORE_API CoreStatus CoreWebRetrieveList(CoreDb web_db, const char* address, const char* text,
                                          void* reserved1, void* reserved2, void* reserved3,
                                          void* reserved4, uint16_t maximum, char* buffer);

#endif
