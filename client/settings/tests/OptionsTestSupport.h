// Shared fixture of the options and login tests: a temporary user folder with fresh options, the
// default key bindings, an empty login record and a quiet log. Each test ends by checking that no
// line it logged holds a password, a stored password form or the store's key.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/FileNameCache.h"
#include "base/TString.h"
#include "base/hooks.h"
#include "client/settings/ClientOptions.h"
#include "client/settings/LoginInfo.h"
#include "client/settings/TControlBinding.h"
#include "client/settings/hooks.h"
#include "testing/LogCapture.h"
#include "testing/ScopedValue.h"
#include "testing/StringHelpers.h"
#include "testing/TempDir.h"

namespace options_test {

using testing_support::bytes;
using testing_support::str;

// The state every test starts from and the log check it ends with.
class SettingsEnvironment {
public:
    SettingsEnvironment() : previousBase_(getBaseFolder()), previousUser_(getUserFolder()) {
        setDataFolders(str(data.path()), str(user.path()));
        resetClientOptions();
        resetLoginInfo();
        setPasswordStoreKey(TString());
        cacheFileNames() = false;
        removeAllControlBindings();
        initDefaultControlBindings();
    }
    virtual ~SettingsEnvironment() {
        removeAllControlBindings();
        cacheFileNames() = false;
        resetLoginInfo();
        setPasswordStoreKey(TString());
        resetClientOptions();
        setDataFolders(previousBase_, previousUser_);
    }

    void checkNoSecretLogged() {
        std::vector<std::string> secrets = passwords_;
        secrets.push_back(bytes(passwordStoreKey()));
        for (const std::string& line : log.texts()) {
            for (const std::string& secret : secrets) {
                if (secret.size() < 3) continue;
                EXPECT_EQ(line.find(secret), std::string::npos) << "logged: " << line;
            }
        }
    }

    // A password this test uses: no log line may hold it, nor its stored forms.
    TString password(const std::string& text) {
        passwords_.push_back(text);
        return str(text);
    }
    void secret(const TString& stored) { passwords_.push_back(bytes(stored)); }

    // The user folder's file, "" when it does not exist.
    std::string userFile(const std::string& name) const { return user.read(name); }
    bool userFileExists(const std::string& name) const { return user.exists(name); }
    void writeUserFile(const std::string& name, const std::string& text) const { user.write(name, text); }

    testing_support::TempDir data;
    testing_support::TempDir user;
    testing_support::LogCapture log;
    ScopedValue<HostState> platform{hostState()};
    ScopedValue<TString> baseNetworkTable{currentServerName()};

private:
    SettingsEnvironment(const SettingsEnvironment&) = delete;
    SettingsEnvironment& operator=(const SettingsEnvironment&) = delete;
    TString previousBase_;
    TString previousUser_;
    std::vector<std::string> passwords_;
};

class SettingsFixture : public ::testing::Test, public SettingsEnvironment {
protected:
    void TearDown() override { checkNoSecretLogged(); }
};

}  // namespace options_test
