// The UI thread's side of the program: its event loop, the hand-over from the game thread, the
// online/offline chooser, the alerts and the accelerometer.
#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "base/Log.h"
#include "platform/Bridge.h"
#include "platform/DesktopInput.h"
#include "platform/GameView.h"
#include "platform/MessageBoxProcess.h"
#include "platform/ShellRun.h"
#include "platform/ShellState.h"
#include "platform/TiltStandIn.h"
#include "platform/UiThread.h"

namespace {

std::atomic<bool> headlessDialogs{false};
std::atomic<ShellMessageBox> messageBoxFunction{nullptr};
// The window the dialogs belong to (UI thread).
SDL_Window* dialogParent = nullptr;

// --- the hand-over ---------------------------------------------------------------------------

std::atomic<std::thread::id> uiThread{};
std::atomic<bool> uiLoopRunning{false};
std::atomic<bool> gameThreadEnded{false};
// Two user event types: a hand-over, and a wake-up with nothing to do. Registered once, before
// the game thread starts.
std::atomic<Uint32> requestEvent{static_cast<Uint32>(-1)};

struct UiRequest {
    const std::function<void()>* function = nullptr;
    std::mutex lock;
    std::condition_variable ran;
    bool done = false;
};

void runRequest(UiRequest* request) {
    (*request->function)();
    // Notified under the lock: the waiter owns the request and may leave as soon as it sees done.
    std::lock_guard<std::mutex> hold(request->lock);
    request->done = true;
    request->ran.notify_one();
}

void postToUiThread(const std::function<void()>& function) {
    const Uint32 type = requestEvent.load();
    if (std::this_thread::get_id() == uiThread.load() || !uiLoopRunning.load() ||
        type == static_cast<Uint32>(-1)) {
        function();
        return;
    }
    UiRequest request;
    request.function = &function;
    SDL_Event event;
    SDL_zero(event);
    event.type = type;
    event.user.data1 = &request;
    if (SDL_PushEvent(&event) != 1) {
        logError(TString("The UI thread's queue refused a hand-over (") + SDL_GetError() + "); it runs here",
                 "platform");
        function();
        return;
    }
    std::unique_lock<std::mutex> hold(request.lock);
    request.ran.wait(hold, [&request] { return request.done; });
}

void wakeUiThread() {
    const Uint32 type = requestEvent.load();
    if (type == static_cast<Uint32>(-1)) return;
    SDL_Event event;
    SDL_zero(event);
    event.type = type + 1;
    SDL_PushEvent(&event);
}

// --- dialogs ---------------------------------------------------------------------------------

// Shows a box and hands its answer on: through a process of its own while the UI loop runs on
// this thread (answered later in the loop), else at once.
void showBox(const SDL_MessageBoxData& data, MessageBoxAnswered answered) {
    const ShellMessageBox show = messageBoxFunction.load();
    if (!show && uiLoopRunning.load() && std::this_thread::get_id() == uiThread.load()) {
        startMessageBoxProcess(data, std::move(answered), wakeUiThread);
        return;
    }
    MessageBoxAnswer answer;
    answer.shown = (show ? show(&data, &answer.button) : SDL_ShowMessageBox(&data, &answer.button)) == 0;
    if (!answer.shown) answer.error = SDL_GetError();
    answered(answer);
}

constexpr int chooserOnline = 0;
constexpr int chooserOffline = 1;

// An alert's texts, kept until its box is answered.
struct ShellAlert {
    std::string title;
    std::string message;
    std::string button;
};

void showAlert(const ShellAlert& alert) {
    // There is no way to stay after either alert: the game can reach no server and cannot play
    // offline. Whatever the box's answer, the program ends.
    if (headlessDialogs.load()) {
        logError(TString("Headless: ") + alert.title.c_str() + ": " + alert.message.c_str() + " (dismissed)",
                 "platform");
        requestShellQuit();
        return;
    }
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0,
         alert.button.c_str()}};
    SDL_MessageBoxData data{};
    data.flags = SDL_MESSAGEBOX_ERROR;
    data.window = dialogParent;
    data.title = alert.title.c_str();
    data.message = alert.message.c_str();
    data.numbuttons = 1;
    data.buttons = buttons;
    showBox(data, [alert](const MessageBoxAnswer& answer) {
        if (!answer.shown) {
            logError(TString("The alert cannot be shown (") + answer.error.c_str() +
                         "): " + alert.title.c_str() + ": " + alert.message.c_str(),
                     "platform");
        }
        requestShellQuit();
    });
}

// --- the accelerometer -----------------------------------------------------------------------

std::atomic<AccelerometerReader> injectedReader{nullptr};
// The first game controller with an acceleration sensor (UI thread).
SDL_GameController* sensorController = nullptr;
bool controllersInitialised = false;

bool controllerReading(float& x, float& y, float& z) {
    if (!sensorController) return false;
    float values[3] = {0, 0, 0};
    if (SDL_GameControllerGetSensorData(sensorController, SDL_SENSOR_ACCEL, values, 3) != 0) return false;
    // SDL gives m/s²; the engine's readings are in g, as the handheld's were.
    x = values[0] / SDL_STANDARD_GRAVITY;
    y = values[1] / SDL_STANDARD_GRAVITY;
    z = values[2] / SDL_STANDARD_GRAVITY;
    return true;
}

void openSensorController(int deviceIndex) {
    if (sensorController || !SDL_IsGameController(deviceIndex)) return;
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (!controller) return;
    if (SDL_GameControllerHasSensor(controller, SDL_SENSOR_ACCEL) &&
        SDL_GameControllerSetSensorEnabled(controller, SDL_SENSOR_ACCEL, SDL_TRUE) == 0) {
        sensorController = controller;
        logProgress(TString("Accelerometer: ") + SDL_GameControllerName(controller), "platform");
        return;
    }
    SDL_GameControllerClose(controller);
}

void closeSensorController(SDL_JoystickID instance) {
    if (!sensorController) return;
    if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(sensorController)) != instance) return;
    SDL_GameControllerClose(sensorController);
    sensorController = nullptr;
}

bool accelerometerAvailable() {
    return injectedReader.load() != nullptr || sensorController != nullptr;
}

// --- the loop --------------------------------------------------------------------------------

double monotonicNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

constexpr double accelerometerInterval = 1.0 / 30.0;

WindowPlacement placementOf(SDL_Window* window) {
    if (!window) return WindowPlacement{};
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    return placementForWindow(width, height);
}

void handleUiEvent(SDL_Event& event, SDL_Window* window, WindowPlacement& placement) {
    const Uint32 request = requestEvent.load();
    if (event.type == request) {
        runRequest(static_cast<UiRequest*>(event.user.data1));
        return;
    }
    if (event.type == request + 1) return;
    switch (event.type) {
        case SDL_QUIT:
            requestShellQuit();
            return;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                // Closing the window while a picker waits only cancels the picker.
                if (!bridgeCancel()) requestShellQuit();
            } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                shell::setLayoutChanged();
                placement = placementOf(window);
            }
            return;
        case SDL_DROPFILE:
        case SDL_DROPTEXT:
        case SDL_DROPBEGIN:
        case SDL_DROPCOMPLETE:
            if (event.type == SDL_DROPFILE && event.drop.file) bridgeFileDropped(TString(event.drop.file));
            if (event.type == SDL_DROPCOMPLETE) bridgeDropComplete();
            if (event.drop.file) SDL_free(event.drop.file);
            return;
        case SDL_CONTROLLERDEVICEADDED:
            openSensorController(event.cdevice.which);
            return;
        case SDL_CONTROLLERDEVICEREMOVED:
            closeSensorController(event.cdevice.which);
            // The sensor's last reading would hold the tilt it had: the keys take over, level.
            if (!accelerometerAvailable()) writeTiltStandInReading();
            return;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE && bridgeCancel()) return;
            if (!accelerometerAvailable() && tiltStandInKey(event.key)) return;
            break;
        default:
            break;
    }
    queueDesktopInput(event, placement);
}

}  // namespace

// --- texts -----------------------------------------------------------------------------------

const char* chooserMessage(const TString& language) {
    if (language == "fr")
        return "Voulez-vous jouer Online avec d'autres joueurs ou jouer Offline contre l'ordinateur?";
    if (language == "de")
        return "Willst du online gegen andere Spieler oder offline gegen den Computer spielen?";
    return "Do you want to play online with other players or play offline against the computer?";
}

NoInternetAlertTexts noInternetAlertTexts(const TString& language) {
    if (language == "fr") {
        return {"Erreur de connexion",
                "Le serveur de jeu ne peut être joint, vérifier que la connexion Internet est utilisable.",
                "Fermer"};
    }
    if (language == "de") {
        return {"Verbindungsfehler", "Die Verbindung zum Spieleserver konnte nicht aufgebaut werden.",
                "Schließen"};
    }
    return {"Connection Error",
            "The game server could not be reached, verify that the internet connection is usable.", "Close"};
}

// --- dialogs ---------------------------------------------------------------------------------

void setShellHeadless(bool headless) {
    headlessDialogs.store(headless);
}

bool shellHeadless() {
    return headlessDialogs.load();
}

void setShellMessageBox(ShellMessageBox show) {
    messageBoxFunction.store(show);
}

ShellMessageBox shellMessageBox() {
    const ShellMessageBox show = messageBoxFunction.load();
    return show ? show : SDL_ShowMessageBox;
}

void showOnlineChooser() {
    if (headlessDialogs.load()) {
        logProgress("Headless: the online/offline chooser takes its default answer, Offline", "platform");
        answerChooser(true);
        return;
    }
    const SDL_MessageBoxButtonData buttons[] = {
        {0, chooserOnline, "Online"},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, chooserOffline,
         "Offline"}};
    SDL_MessageBoxData data{};
    data.flags = SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    data.window = dialogParent;
    data.title = "Talvoren";
    data.message = chooserMessage(getPreferredLanguage());
    data.numbuttons = 2;
    data.buttons = buttons;
    showBox(data, [](const MessageBoxAnswer& answer) {
        if (!answer.shown) {
            logError(TString("The online/offline chooser cannot be shown (") + answer.error.c_str() +
                         "); playing offline",
                     "platform");
        }
        // Closing the box without a button (-1) takes the default as well.
        answerChooser(!answer.shown || answer.button != chooserOnline);
    });
}

void showNoInternetMessage() {
    const NoInternetAlertTexts texts = noInternetAlertTexts(getPreferredLanguage());
    showAlert({texts.title, texts.message, texts.button});
}

void showNoInternetAlertOnUiThread() {
    runOnUiThreadAndWait(showNoInternetMessage);
}

void showNoOfflineScriptsMessage(const TString& message) {
    showAlert({"Talvoren", message.text(), noInternetAlertTexts(getPreferredLanguage()).button});
}

void showNoOfflineScriptsAlertOnUiThread(const TString& message) {
    // Crosses to the UI thread as its own copy: the two threads share no counted text.
    const std::string text = message.text();
    runOnUiThreadAndWait([&text] { showNoOfflineScriptsMessage(TString(text.c_str())); });
}

// --- the accelerometer -----------------------------------------------------------------------

void setAccelerometerReader(AccelerometerReader reader) {
    injectedReader.store(reader);
}

void pollAccelerometer() {
    float x = 0;
    float y = 0;
    float z = 0;
    const AccelerometerReader reader = injectedReader.load();
    if (reader ? reader(x, y, z) : controllerReading(x, y, z)) shell::setAccelerator(x, y, z);
}

// --- the loop --------------------------------------------------------------------------------

WindowPlacement placementForWindow(int width, int height) {
    // The game view's own rule, so a point maps to where the picture is drawn.
    WindowPlacement placement = fitPicture(width, height);
    placement.windowWidth = width;
    placement.windowHeight = height;
    return placement;
}

int runUiLoop(const GameThreadStart& start) {
    dialogParent = start.window;
    uiThread.store(std::this_thread::get_id());
    if (requestEvent.load() == static_cast<Uint32>(-1)) requestEvent.store(SDL_RegisterEvents(2));
    // Headless there is no controller to read; opening the subsystem would only start its threads.
    if (!headlessDialogs.load()) controllersInitialised = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    gameThreadEnded.store(false);
    uiLoopRunning.store(true);
    setUiThreadPoster(postToUiThread);
    WindowPlacement placement = placementOf(start.window);

    std::thread game([&start] {
        runGameThread(start);
        gameThreadEnded.store(true);
        wakeUiThread();
    });
    if (shell::uiMode() == ShellUIMode::OnlineChooser) showOnlineChooser();

    // Without a sensor the device starts lying flat, as a handheld on a table would report.
    resetTiltStandIn();
    if (!accelerometerAvailable()) writeTiltStandInReading();
    double nextReading = monotonicNow();
    while (!gameThreadEnded.load()) {
        const bool reading = accelerometerAvailable();
        int timeout = 1000;
        if (reading) {
            const double wait = std::clamp(nextReading - monotonicNow(), 0.0, accelerometerInterval);
            timeout = static_cast<int>(wait * 1000.0 + 0.5);
        }
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, timeout)) {
            do {
                handleUiEvent(event, start.window, placement);
            } while (SDL_PollEvent(&event));
        }
        if (reading) {
            const double now = monotonicNow();
            if (now >= nextReading) {
                pollAccelerometer();
                nextReading += accelerometerInterval;
                if (nextReading < now) nextReading = now + accelerometerInterval;
            }
        }
        takeMessageBoxAnswers();
    }
    // A box still up goes with the program.
    closeMessageBoxes();
    game.join();

    uiLoopRunning.store(false);
    setUiThreadPoster(nullptr);
    // Whatever is still queued for the UI thread (nothing once the game thread is gone, whose
    // hand-overs wait for their answer) is let go of here; drop files are freed.
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type >= SDL_DROPFILE && event.type <= SDL_DROPCOMPLETE && event.drop.file)
            SDL_free(event.drop.file);
    }
    if (sensorController) SDL_GameControllerClose(sensorController);
    sensorController = nullptr;
    if (controllersInitialised) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    controllersInitialised = false;
    dialogParent = nullptr;
    uiThread.store(std::thread::id{});
    return 0;
}
