// Keyboard mapping: scancodes (USB HID usages) to Windows virtual-key codes
// on a US layout, and every named key reachable from the keyboard.
#include <gtest/gtest.h>

#include <set>

#include "input/controls.h"
#include "platform/platform.h"

TEST(KeyMapping, UsLayoutScancodes) {
    const std::pair<int, int> cases[] = {
        {4, 'A'},   {29, 'Z'},  {30, '1'},  {38, '9'},  {39, '0'},  {40, 13},   {41, 27},
        {42, 8},    {43, 9},    {44, 32},   {45, 189},  {46, 187},  {47, 219},  {48, 221},
        {49, 220},  {50, 222},  {51, 186},  {52, 222},  {53, 192},  {54, 188},  {55, 190},
        {56, 191},  {57, 20},   {58, 112},  {69, 123},  {70, 44},   {71, 145},  {72, 19},
        {73, 45},   {74, 36},   {75, 33},   {76, 46},   {77, 35},   {78, 34},   {79, 39},
        {80, 37},   {81, 40},   {82, 38},   {83, 144},  {84, 111},  {85, 106},  {86, 109},
        {87, 107},  {88, 13},   {89, 97},   {97, 105},  {98, 96},   {99, 110},  {100, 226},
        {101, 93},  {104, 124}, {115, 135}, {127, 173}, {128, 175}, {129, 174}, {224, 162},
        {225, 160}, {226, 164}, {227, 91},  {228, 163}, {229, 161}, {230, 165}, {231, 92},
        {0, 0},     {-1, 0},    {9999, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(plat::VirtualKeyOfScancode(c.first), c.second) << c.first;
}

TEST(KeyMapping, EveryNamedKeyCanBePressed) {
    std::set<int> reachable;
    for (int sc = 0; sc < 512; ++sc) reachable.insert(plat::VirtualKeyOfScancode(sc));
    // The keys the key-name table names, but for the mouse buttons (1-3), Print
    // (42) and the UK-only ` key (223), which a US keyboard does not have.
    std::set<int> named = {8, 9, 12, 13, 19, 20, 27, 91, 92, 144, 145, 186, 187, 188, 189,
                           190, 191, 192, 219, 220, 221, 222, 226};
    for (int vk = 32; vk <= 47; ++vk) if (vk != 42) named.insert(vk);
    for (int vk = 48; vk <= 57; ++vk) named.insert(vk);
    for (int vk = 65; vk <= 90; ++vk) named.insert(vk);
    for (int vk = 96; vk <= 123; ++vk) if (vk != 108) named.insert(vk);
    for (int vk = 160; vk <= 165; ++vk) named.insert(vk);
    for (int vk = 173; vk <= 175; ++vk) named.insert(vk);
    for (int vk : named) EXPECT_TRUE(reachable.count(vk)) << vk << " " << KeyName(vk);
}
