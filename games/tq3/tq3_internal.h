/*
 * Steps of main.c that its tests drive one by one. Not for the game's other modules.
 */
#ifndef TQ3_INTERNAL_H
#define TQ3_INTERNAL_H

#include <stddef.h>

#include "tq3.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Size of every path buffer. */
#define TQ3_PATH_MAX 512

/* The per-user settings file under HOME; 0 (and an empty path) when HOME is unset, empty or
 * longer than 500 characters, where a cut path would name some other file. */
int tq3UserConfigPath(char* path, size_t size);
/* Enters player number (1 or 2)'s score into the table and asks for the name; answers what
 * getName answered, or 1 when the score did not make the table. */
int tq3InsertScore(int number);
/* Moves both background layers one frame on and draws them from gfx onto screen. */
void tq3DrawBackground(void);

#ifdef __cplusplus
}
#endif

#endif
