// frontend.cpp — the title and menu loop.
#include "frontend/frontend.h"

#include "present/draw.h"
#include "present/frame.h"

void FrontEnd() {
    for (;;) {
        BeginFrame(1);
        PresentFrame(0, 0, 1);
    }
}
