// Stand-ins for the tq3 modules that link with main.c and textpanel.c in the tests: they log
// every call and let a test choose their answers. Settings from the environment (read once, on
// the first call of any stand-in) let the end-to-end test steer a whole program:
//   TQ3_MENU=1,0     answers of menu(), in turn; afterwards 0
//   TQ3_NAMES=1,0    answers of getName(), in turn; afterwards 1
//   TQ3_OUT=60,90    own frames after which each player's energy reaches 0
//   TQ3_POINTS=10,10 points a player earns per own frame
//   TQ3_LOG=FILE     the log, one call a line, also written to this file
#ifndef TQ3_TEST_DOUBLES_H
#define TQ3_TEST_DOUBLES_H

#include <string>
#include <vector>

struct Tq3Doubles {
    std::vector<int> menuAnswers{1, 0};
    size_t menuNext = 0;
    std::vector<int> nameAnswers;
    size_t nameNext = 0;
    int outAfter[2] = {60, 60};
    int points[2] = {10, 10};
    std::string logPath;
    std::vector<std::string> log;
};

// The stand-ins' settings and log.
Tq3Doubles& tq3Doubles();
// Clears the log and the answers' positions.
void tq3DoublesReset();

#endif
