/*
 * Starts the command-line tool as a child process with its three standard streams on pipes, and
 * gives tests the small helpers they need around such a run. RunCli only forwards to
 * RunCliWithEnv, which builds the environment and argument arrays, spawns the child, serves its
 * pipes from one poll loop until both outputs end, and then reaps it for the status. TempDir gives
 * a test its own directory, SnapshotTree turns a directory into a value that can be compared, and
 * SplitLines and SplitTabs cut captured output into fields.
 */
#include "CliRunner.h"

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <random>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

CliResult RunCli(const std::vector<std::string>& args, const std::string& input) {
    return RunCliWithEnv(args, {}, input);
}

CliResult RunCliWithEnv(const std::vector<std::string>& args,
                        const std::vector<std::string>& extraEnv, const std::string& input) {
    int inPipe[2], outPipe[2], errPipe[2];
    // Close-on-exec, so that a child started at the same time from another thread does not
    // inherit this child's pipes and keep them open.
    if (pipe2(inPipe, O_CLOEXEC) || pipe2(outPipe, O_CLOEXEC) || pipe2(errPipe, O_CLOEXEC))
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 gives descriptors without the close-on-exec flag, so the child keeps 0, 1 and 2 while
    // the pipe originals close at exec.
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);

    std::vector<std::string> env;
    auto overridden = [&](const std::string& entry) {
        // The name keeps its '=', so that an override of HOME= does not also drop HOMEDIR=.
        const std::string name = entry.substr(0, entry.find('=') + 1);
        return std::any_of(extraEnv.begin(), extraEnv.end(),
                           [&](const std::string& e) { return e.rfind(name, 0) == 0; });
    };
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("RUNEL_HOME=", 0) != 0 && !overridden(*e))
            env.emplace_back(*e);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    // These pointers lead into the strings of env, which must not change again before the spawn.
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    std::vector<std::string> argvStore{RUNEL_CLI_PATH};
    argvStore.insert(argvStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argvStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid;
    int rc = posix_spawn(&pid, RUNEL_CLI_PATH, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent gives up the child's ends. If it kept a write end of an output pipe, read would
    // not report end of file and the loop below would not finish.
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    if (rc != 0)
        throw std::runtime_error("cannot start runel-cli");

    // Feed the input and drain both outputs together so that no pipe fills up.
    signal(SIGPIPE, SIG_IGN);
    CliResult result;
    size_t written = 0;
    if (input.empty()) {
        close(inPipe[1]);
        inPipe[1] = -1;
    }
    bool outOpen = true, errOpen = true;
    while (outOpen || errOpen) {
        pollfd fds[3];
        int n = 0;
        if (outOpen)
            fds[n++] = {outPipe[0], POLLIN, 0};
        if (errOpen)
            fds[n++] = {errPipe[0], POLLIN, 0};
        if (inPipe[1] >= 0)
            fds[n++] = {inPipe[1], POLLOUT, 0};
        if (poll(fds, n, -1) < 0)
            break;
        for (int i = 0; i < n; ++i) {
            // revents also carries hang-ups and errors, so a closed pipe gets through to the read
            // or write below and is retired there.
            if (!fds[i].revents)
                continue;
            if (fds[i].fd == inPipe[1]) {
                ssize_t w = write(inPipe[1], input.data() + written, input.size() - written);
                if (w > 0)
                    written += static_cast<size_t>(w);
                // A child that stops reading makes write fail, since SIGPIPE is ignored. That ends
                // the feeding but not the draining.
                if (w < 0 || written == input.size()) {
                    close(inPipe[1]);
                    inPipe[1] = -1;
                }
                continue;
            }
            char buf[65536];
            ssize_t r = read(fds[i].fd, buf, sizeof buf);
            if (r <= 0) {
                if (fds[i].fd == outPipe[0])
                    outOpen = false;
                else
                    errOpen = false;
                continue;
            }
            (fds[i].fd == outPipe[0] ? result.Out : result.Err).append(buf, buf + r);
        }
    }
    if (inPipe[1] >= 0)
        close(inPipe[1]);
    close(outPipe[0]);
    close(errPipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // Death by a signal becomes 128 plus its number, as shells report it: signal 11 gives 139.
    result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

TempDir::TempDir() {
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path p = fs::temp_directory_path() / ("runel-cli-test-" + std::to_string(rd()));
        // create_directory returns false when the name is taken, so an existing directory is not
        // adopted and another number is tried.
        if (fs::create_directory(p)) {
            Path_ = p;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(Path_, ec);
}

std::vector<std::pair<std::string, std::string>> SnapshotTree(const fs::path& dir) {
    std::vector<std::pair<std::string, std::string>> files;
    for (auto& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file())
            continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        files.emplace_back(fs::relative(e.path(), dir).string(), s.str());
    }
    // Directory iteration has no fixed order; sorting makes two snapshots comparable with ==.
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string cur;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty())
        lines.push_back(cur);
    return lines;
}

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::string cur;
    for (char c : line) {
        if (c == '\t') {
            fields.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    fields.push_back(cur);
    return fields;
}
