#include "platform/MessageBoxProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr const char* boxArgument = "--message-box";
// The arguments before the buttons: the program, the marker, the answer's descriptor, the
// program's process id, the box's flags, the title and the message; then three per button.
constexpr int fixedArguments = 7;
constexpr int argumentsPerButton = 3;
// What the box's process reads the answer's descriptor as, once it has moved it there.
constexpr int answerDescriptor = 3;
// An answer is one short line; anything longer is not one.
constexpr std::size_t longestAnswer = 4096;

// --- the program's side ----------------------------------------------------------------------

struct RunningBox {
    pid_t pid = -1;
    int answerFd = -1;
    MessageBoxAnswered answered;
    std::thread watcher;
    // Set by the watcher once the process has ended and `answer` is written.
    std::atomic<bool> ended{false};
    MessageBoxAnswer answer;
};

// The boxes up (UI thread only).
std::vector<std::unique_ptr<RunningBox>> runningBoxes;

std::string errnoText(const char* what, int error) {
    return std::string(what) + ": " + std::strerror(error);
}

MessageBoxAnswer answerFrom(const std::string& line, const siginfo_t& ending) {
    MessageBoxAnswer answer;
    if (line.rfind("shown ", 0) == 0) {
        answer.shown = true;
        answer.button = std::atoi(line.c_str() + 6);
        return answer;
    }
    if (line.rfind("failed ", 0) == 0) {
        answer.error = line.substr(7);
        while (!answer.error.empty() && answer.error.back() == '\n') answer.error.pop_back();
        return answer;
    }
    answer.error =
        ending.si_code == CLD_EXITED
            ? "the box's process ended without an answer, status " + std::to_string(ending.si_status)
            : "the box's process was ended by signal " + std::to_string(ending.si_status);
    return answer;
}

// The watcher: the answer until the pipe closes, then the process's end, which is left
// unreaped so that its process id (the group's id) cannot be taken by another process before
// the UI thread is done with it.
void watchBox(RunningBox* box, void (*wake)()) {
    std::string line;
    char buffer[256];
    while (true) {
        const ssize_t count = ::read(box->answerFd, buffer, sizeof buffer);
        if (count > 0) {
            if (line.size() < longestAnswer) line.append(buffer, static_cast<std::size_t>(count));
            continue;
        }
        if (count < 0 && errno == EINTR) continue;
        break;
    }
    ::close(box->answerFd);
    siginfo_t ending{};
    while (::waitid(P_PID, static_cast<id_t>(box->pid), &ending, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    box->answer = answerFrom(line, ending);
    box->ended.store(true, std::memory_order_release);
    if (wake) wake();
}

void reap(pid_t pid) {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

std::vector<std::string> boxArguments(const SDL_MessageBoxData& data, int answerFd) {
    std::vector<std::string> arguments = {"kelno-message-box",
                                          boxArgument,
                                          std::to_string(answerFd),
                                          std::to_string(::getpid()),
                                          std::to_string(data.flags),
                                          data.title ? data.title : "",
                                          data.message ? data.message : ""};
    for (int i = 0; i < data.numbuttons; ++i) {
        const SDL_MessageBoxButtonData& button = data.buttons[i];
        arguments.push_back(std::to_string(button.flags));
        arguments.push_back(std::to_string(button.buttonid));
        arguments.push_back(button.text ? button.text : "");
    }
    return arguments;
}

// Spawns the box's process with the pipe's writing end; its process id, or -1 with errno's
// reason in `error`.
pid_t spawnBox(const SDL_MessageBoxData& data, int writeEnd, std::string& error) {
    // Both ends are closed on exec (a URL's browser started meanwhile must not keep the pipe
    // open); the box gets its end by a dup, which clears that, at a number other than its own.
    const int target = writeEnd == answerDescriptor ? answerDescriptor + 1 : answerDescriptor;
    std::vector<std::string> arguments = boxArguments(data, target);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, writeEnd, target);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A group of its own, so that ending the box ends whatever it started for drawing; every
    // signal deliverable, so that its own SIGTERM handler runs.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    // The running program's own file, even when its path has been replaced since it started.
    const int status = posix_spawn(&pid, "/proc/self/exe", &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (status != 0) {
        error = errnoText("the box's process cannot be started", status);
        return -1;
    }
    return pid;
}

// --- the box's process -----------------------------------------------------------------------

void endOwnGroup(int) {
    // The box's process leads its group: this ends SDL's drawing child and itself.
    ::kill(0, SIGKILL);
}

bool readNumber(const char* text, long low, long high, long& value) {
    if (!text || !*text) return false;
    char* end = nullptr;
    errno = 0;
    const long read = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || read < low || read > high) return false;
    value = read;
    return true;
}

struct BoxRequest {
    int answerFd = -1;
    pid_t parent = -1;
    SDL_MessageBoxData data{};
    std::vector<SDL_MessageBoxButtonData> buttons;
};

bool readRequest(int argc, char** argv, BoxRequest& request) {
    if (argc < fixedArguments || (argc - fixedArguments) % argumentsPerButton != 0) return false;
    long fd = 0;
    long parent = 0;
    long flags = 0;
    if (!readNumber(argv[2], 0, INT_MAX, fd) || !readNumber(argv[3], 1, INT_MAX, parent) ||
        !readNumber(argv[4], 0, UINT32_MAX, flags)) {
        return false;
    }
    request.answerFd = static_cast<int>(fd);
    request.parent = static_cast<pid_t>(parent);
    for (int i = fixedArguments; i < argc; i += argumentsPerButton) {
        long buttonFlags = 0;
        long id = 0;
        if (!readNumber(argv[i], 0, UINT32_MAX, buttonFlags) ||
            !readNumber(argv[i + 1], INT_MIN, INT_MAX, id)) {
            return false;
        }
        request.buttons.push_back({static_cast<Uint32>(buttonFlags), static_cast<int>(id), argv[i + 2]});
    }
    request.data.flags = static_cast<Uint32>(flags);
    request.data.title = argv[5];
    request.data.message = argv[6];
    request.data.numbuttons = static_cast<int>(request.buttons.size());
    request.data.buttons = request.buttons.data();
    return true;
}

void writeAll(int fd, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = ::write(fd, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return;
        written += static_cast<std::size_t>(count);
    }
}

}  // namespace

void startMessageBoxProcess(const SDL_MessageBoxData& data, MessageBoxAnswered answered, void (*wake)()) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        MessageBoxAnswer answer;
        answer.error = errnoText("no pipe for the box's answer", errno);
        answered(answer);
        return;
    }
    std::string error;
    const pid_t pid = spawnBox(data, ends[1], error);
    ::close(ends[1]);
    if (pid < 0) {
        ::close(ends[0]);
        MessageBoxAnswer answer;
        answer.error = error;
        answered(answer);
        return;
    }
    auto box = std::make_unique<RunningBox>();
    box->pid = pid;
    box->answerFd = ends[0];
    box->answered = std::move(answered);
    box->watcher = std::thread(watchBox, box.get(), wake);
    runningBoxes.push_back(std::move(box));
}

void takeMessageBoxAnswers() {
    // Taken out first: an answer may start another box.
    std::vector<std::unique_ptr<RunningBox>> ended;
    for (auto it = runningBoxes.begin(); it != runningBoxes.end();) {
        if ((*it)->ended.load(std::memory_order_acquire)) {
            ended.push_back(std::move(*it));
            it = runningBoxes.erase(it);
        } else {
            ++it;
        }
    }
    for (std::unique_ptr<RunningBox>& box : ended) {
        box->watcher.join();
        reap(box->pid);
        box->answered(box->answer);
    }
}

void closeMessageBoxes() {
    for (std::unique_ptr<RunningBox>& box : runningBoxes) {
        // Not reaped yet, so the group's id is still this box's.
        if (!box->ended.load(std::memory_order_acquire)) ::kill(-box->pid, SIGKILL);
        box->watcher.join();
        reap(box->pid);
    }
    runningBoxes.clear();
}

bool isMessageBoxProcess(int argc, char** argv) {
    return argc > 1 && argv && argv[1] && std::strcmp(argv[1], boxArgument) == 0;
}

int runMessageBoxProcess(int argc, char** argv, int (*show)(const SDL_MessageBoxData* data, int* buttonId)) {
    BoxRequest request;
    if (!readRequest(argc, argv, request)) {
        std::fprintf(stderr, "%s: not a message box's arguments\n", boxArgument);
        return 2;
    }
    // End with the program however it ends; when it ended before this line, end now.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != request.parent) ::_exit(0);
    struct sigaction ending {};
    ending.sa_handler = endOwnGroup;
    sigemptyset(&ending.sa_mask);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &ending, nullptr);

    int answerFd = request.answerFd;
    if (answerFd != answerDescriptor && ::dup2(answerFd, answerDescriptor) == answerDescriptor) {
        ::close(answerFd);
        answerFd = answerDescriptor;
    }
    // A dialog program that SDL runs must not hold the answer's pipe open.
    ::fcntl(answerFd, F_SETFD, FD_CLOEXEC);

    int button = -1;
    const bool shown = show(&request.data, &button) == 0;
    writeAll(answerFd, shown ? "shown " + std::to_string(button) + "\n"
                             : std::string("failed ") + SDL_GetError() + "\n");
    // Nothing of the program's own end runs here: it started nothing but the box.
    ::_exit(0);
}
