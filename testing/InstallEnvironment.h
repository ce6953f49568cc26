// Switches on, once before the first test of a binary, the folders that binary links:
//
//   // <folder>/tests/Install.cpp
//   const auto* const installed = installForTests<installEngineThrough<EngineFolder::script>>();
//
// Each test binary installs only its own folder and those below it: a prefix of the one start-up
// list (startup/EngineList.h).
#pragma once

#include <gtest/gtest.h>

// One install per binary, so that no binary can add a folder's install past its prefix.
template <void (*Install)()>
class InstallEnvironment : public ::testing::Environment {
public:
    void SetUp() override { Install(); }
};

template <void (*Install)()>
::testing::Environment* installForTests() {
    return ::testing::AddGlobalTestEnvironment(new InstallEnvironment<Install>);
}
