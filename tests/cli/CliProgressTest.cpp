// The progress lines of the long commands: drawn on a terminal, never into a pipe.
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "CliRunner.h"

extern char** environ;

namespace {

void WriteFile(const std::string& path, const std::string& data) {
    std::ofstream(path, std::ios::binary) << data;
}

/// Runs runel-cli with `args` on a pseudo-terminal (standard input, output and error all the
/// terminal) and returns what it printed there, or its failure.
CliResult RunOnTerminal(const std::vector<std::string>& args) {
    std::vector<std::string> argvStore{RUNEL_CLI_PATH};
    argvStore.insert(argvStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argvStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("RUNEL_HOME=", 0) != 0)
            env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0)
        throw std::runtime_error("forkpty failed");
    if (pid == 0) {
        execve(RUNEL_CLI_PATH, argv.data(), envp.data());
        _exit(127);
    }
    CliResult result;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(master, buf, sizeof buf);
        if (n > 0)
            result.Out.append(buf, static_cast<size_t>(n));
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break; // EIO once the child has closed its side
    }
    close(master);
    int status = 0;
    waitpid(pid, &status, 0);
    result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

struct LongCommand {
    const char* Name;
    /// Sets up what the command needs in `dir` and gives its arguments.
    std::function<std::vector<std::string>(const TempDir& dir)> Prepare;
    /// What the last progress line shows.
    std::string LastLine;
};

std::vector<LongCommand> LongCommands() {
    return {
        {"demo",
         [](const TempDir& dir) {
             return std::vector<std::string>{"demo", dir / "demo"};
         },
         "[##############################] 100% Notes"},
        {"import",
         [](const TempDir& dir) {
             WriteFile(dir / "squish.cfg", "EchoArea FIDO.TEST " + (dir / "fidotest") +
                                               " -$\r\nEchoArea MSG.AREA " + (dir / "msgarea") +
                                               "\r\n");
             return std::vector<std::string>{"--home", dir / "home", "import", "squish",
                                             dir / "squish.cfg"};
         },
         "2 areas: MSG.AREA"},
        {"nodelist compile",
         [](const TempDir& dir) {
             WriteFile(dir / "NODELIST.001", "Zone,2,Zone_Two,Europe,Z_C,-Unpublished-,300,CM\r\n"
                                             ",1,Some_BBS,Moscow,John_Smith,7-095-111,300,CM\r\n");
             return std::vector<std::string>{"--home", dir / "home",        "nodelist",  "compile",
                                             "--dir",  dir.Path().string(), "NODELIST.*"};
         },
         "[##############################] 100% NODELIST.001"},
    };
}

} // namespace

TEST(CliProgress, LongCommandsDrawAProgressLineOnATerminal) {
    for (const LongCommand& c : LongCommands()) {
        TempDir dir;
        const CliResult r = RunOnTerminal(c.Prepare(dir));
        EXPECT_EQ(r.Status, 0) << c.Name << ": " << r.Out;
        // Drawn over itself: a carriage return, the text, the rest of the line erased.
        EXPECT_NE(r.Out.find("\r" + c.LastLine + "\x1b[K"), std::string::npos)
            << c.Name << ": " << r.Out;
    }
}

TEST(CliProgress, NoProgressLineGoesIntoAPipe) {
    for (const LongCommand& c : LongCommands()) {
        TempDir dir;
        const CliResult r = RunCli(c.Prepare(dir));
        EXPECT_EQ(r.Status, 0) << c.Name << ": " << r.Err;
        for (const std::string* text : {&r.Out, &r.Err}) {
            EXPECT_EQ(text->find('\r'), std::string::npos) << c.Name << ": " << *text;
            EXPECT_EQ(text->find("\x1b"), std::string::npos) << c.Name << ": " << *text;
            EXPECT_EQ(text->find('%'), std::string::npos) << c.Name << ": " << *text;
        }
    }
}
