/*
 * Name lookups of the engine's network code, through the host layer.
 *
 * Dotted addresses are parsed without any query. With GP2X_OFFLINE=1 every other name answers
 * "not found", except "localhost" and this machine's own host name, which answer 127.0.0.1, so
 * that no query leaves the machine.
 */
#ifndef QARN_PLATFORM_HOST_LOOKUP_H
#define QARN_PLATFORM_HOST_LOOKUP_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The first IPv4 address of a name, in network byte order. Nonzero when one was found. */
int host_lookup_ipv4(const char* name, uint32_t* address);

#ifdef __cplusplus
}
#endif

#endif
