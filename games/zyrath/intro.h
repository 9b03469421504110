// Module 1: the staged loading behind the loading screen, the reveal of the banner and the turning
// logo, then the title.
#ifndef ZYRATH_INTRO_H
#define ZYRATH_INTRO_H

#include "maindata.h"

class ClassIntro {
  public:
    ClassIntro() : mainData(nullptr), time(0), wait(0), step(0), phase(0) {}
    void Manage(Q2DSurface* back, dword* module, dword* param, int32_t* input, dword ms);
    void RenderAll(Q2DSurface* target);
    bool ScriptLoad(dword ms);
    void RenderQarnLogo(Q2DSurface* target);

    MAINDATA* mainData;
    dword time;
    dword wait;
    byte step;
    byte phase;

  private:
    void Gradient(Q2DSurface& s);
};

#endif
