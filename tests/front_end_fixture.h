// front_end_fixture.h — the front end on the virtual machine, for tests that
// drive it frame by frame: a fresh program folder, the program started, and
// the frames, pointer clicks and tab keys they send.
#pragma once

#include <gtest/gtest.h>

#include "frontend/frontend.h"
#include "online/online.h"
#include "platform/platform.h"
#include "program/startup.h"
#include "tests/harness.h"
#include "tests/net_fixtures.h"

class FrontEndTest : public ::testing::Test {
protected:
    TempProgramDir dir;
    VirtualMachine vm;

    // Starts the program and leaves the front end fresh, no field focused.
    void StartFrontEnd() {
        ASSERT_TRUE(StartUp());
        plat::FlushInput();
        Front = {};
        Online.FieldFocus = 0;
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) FrontEndFrame();
    }
    // Points at (x, y) in virtual units; the next frame samples it.
    static void PointAt(int x, int y) {
        plat::Input().pointerX = float(x);
        plat::Input().pointerY = float(y);
        Frames(1);
    }
    static void Click(int x, int y) {
        PointAt(x, y);
        plat::Input().PressMouse(1);
        Frames(1);
        plat::Input().ReleaseMouse(1);
        Frames(1);
    }
    // The Online tab, once the panel has slid in.
    static void OpenOnlineTab() {
        Frames(32);
        plat::Input().Press(Key2);
        Frames(1);
        plat::Input().Release(Key2);
        Frames(1);
        ASSERT_EQ(Front.CurrentTab, 1);
    }
    // Front-end frames until no online request is on its way (at most
    // `frames` of them).
    static void SettleFrames(int frames = 5000) {
        for (int i = 0; i < frames && OnlineBusy(); ++i) {
            FrontEndFrame();
            SleepMs(1);
        }
        ASSERT_FALSE(OnlineBusy());
    }
};
