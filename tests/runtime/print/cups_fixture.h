// A CUPS scheduler of a test's own: cupsd in the foreground with its configuration, spool,
// logs and socket in a temporary folder, and libcups pointed at it. Queues print through a
// pass-through filter into files of the folder, so a test reads back what the queue got.
// (A driverless raw queue would complete its jobs without writing the device file.)
#pragma once

#include <cups/cups.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "print_tools.h"

// POSIX leaves this declaration to the program; the constructor passes it on so that cupsd
// inherits the test's environment.
extern char** environ;

namespace vorn_test {

// Construction does not report a failed start by itself, so a test asserts running() before
// anything else. Use one instance at a time: CUPS_SERVER is shared by the whole process, and the
// destructor clears it rather than restoring an earlier value.
class TestScheduler {
 public:
  TestScheduler() {
    char tmpl[] = "/tmp/vorn-cups-XXXXXX";
    // An early return leaves dir_ empty and pid_ at -1, so running() is false and the destructor
    // neither signals nor deletes anything.
    if (::mkdtemp(tmpl) == nullptr) return;
    dir_ = tmpl;
    // The scheduler's own user (lp) reads the configuration and runs the filter.
    ::chmod(dir_.c_str(), 0755);
    for (const char* sub : {"spool", "cache", "state", "log", "tmp", "out"}) std::filesystem::create_directory(dir_ / sub);
    ::chmod((dir_ / "out").c_str(), 0777);
    // A Listen value that is a path makes a Unix socket, so no port is taken. With deny,allow and
    // no Deny line, the policy lets every operation through without a login, which lpadmin and
    // cupsreject below rely on.
    write(dir_ / "cupsd.conf", "Listen " + socket().string() +
                                   "\nLogLevel warn\nBrowsing No\nWebInterface No\n"
                                   "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n");
    // FileDevice Yes is what lets add_queue give a queue a file: device; cupsd refuses such a
    // device otherwise.
    write(dir_ / "cups-files.conf", "ServerRoot " + dir_.string() + "\nRequestRoot " + (dir_ / "spool").string() +
                                        "\nCacheDir " + (dir_ / "cache").string() + "\nStateDir " +
                                        (dir_ / "state").string() + "\nTempDir " + (dir_ / "tmp").string() +
                                        "\nErrorLog " + (dir_ / "log/error_log").string() + "\nAccessLog " +
                                        (dir_ / "log/access_log").string() + "\nPageLog " +
                                        (dir_ / "log/page_log").string() + "\nFileDevice Yes\n");
    // CUPS hands a filter the job's file as its sixth argument, or leaves it out and feeds the
    // data through standard input, so both ways are served.
    write(dir_ / "pass.sh", "#!/bin/sh\nif [ -n \"$6\" ]; then exec cat \"$6\"; else exec cat; fi\n");
    ::chmod((dir_ / "pass.sh").c_str(), 0755);
    // The page device tests depend on values in here: "Pass Through" comes back as the queue's
    // driver, and the 18 points at the left of ImageableArea as its left offset.
    write(dir_ / "pass.ppd",
          "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
          "*LanguageEncoding: ISOLatin1\n*PCFileName: \"PASS.PPD\"\n*Manufacturer: \"Test\"\n*Product: \"(Pass)\"\n"
          "*ModelName: \"Pass Through\"\n*ShortNickName: \"Pass Through\"\n*NickName: \"Pass Through\"\n"
          "*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: False\n*DefaultColorSpace: Gray\n"
          "*FileSystem: False\n*Throughput: \"1\"\n*LandscapeOrientation: Plus90\n*TTRasterizer: Type42\n"
          "*cupsFilter2: \"application/pdf application/vnd.cups-raw 0 " + (dir_ / "pass.sh").string() + "\"\n"
          "*OpenUI *PageSize: PickOne\n*DefaultPageSize: A4\n*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
          "*CloseUI: *PageSize\n*DefaultImageableArea: A4\n*ImageableArea A4/A4: \"18 36 577 806\"\n"
          "*DefaultPaperDimension: A4\n*PaperDimension A4/A4: \"595 842\"\n");
    // Both paths need named strings, because argv keeps bare pointers into them until posix_spawn
    // has run.
    const std::string conf = (dir_ / "cupsd.conf").string();
    const std::string files = (dir_ / "cups-files.conf").string();
    // With -f cupsd does not fork away, so pid_ is the scheduler itself and the destructor's
    // signal and wait reach it.
    const char* argv[] = {"/usr/sbin/cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, (dir_ / "log/cupsd.out").c_str(), O_WRONLY | O_CREAT, 0644);
    // File actions run in the order added: descriptor 1 must already be the log file when 2 is
    // made a copy of it.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::setenv("CUPS_SERVER", socket().c_str(), 1);
    // The variable reaches child processes, while this call replaces a server name libcups may
    // already hold.
    cupsSetServer(socket().c_str());
    // Waits at most 100 times 50 ms, five seconds. Running out of time is no error here; running()
    // then finds no socket.
    for (int i = 0; i < 100 && !std::filesystem::exists(socket()); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }

  ~TestScheduler() {
    // The guard matters: kill with a pid of -1 would signal every process the user may signal.
    // Waiting for the exit keeps cupsd from writing into the folder while it is being removed.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    ::unsetenv("CUPS_SERVER");
    cupsSetServer(nullptr);
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  TestScheduler(const TestScheduler&) = delete;
  TestScheduler& operator=(const TestScheduler&) = delete;

  bool running() const { return pid_ > 0 && std::filesystem::exists(socket()); }
  std::filesystem::path socket() const { return dir_ / "cups.sock"; }
  std::filesystem::path output_of(const std::string& queue) const { return dir_ / "out" / (queue + ".out"); }
  std::string log() const { return run_output("cat " + (dir_ / "log/error_log").string() + " " + (dir_ / "log/cupsd.out").string()); }

  //! Adds an enabled, accepting queue whose device is a file of the folder; lpadmin's output.
  std::string add_queue(const std::string& name) const {
    // The place of -E counts: after -p it enables the queue and accepts jobs, before it would ask
    // for encryption.
    return run_output("/usr/sbin/lpadmin -h " + socket().string() + " -p " + name + " -v file://" + output_of(name).string() +
                      " -P " + (dir_ / "pass.ppd").string() + " -E");
  }
  std::string reject(const std::string& name, const std::string& reason) const {
    // The reason stands in single quotes on a shell command line, so it must not contain one
    // itself.
    return run_output("/usr/sbin/cupsreject -h " + socket().string() + " -r '" + reason + "' " + name);
  }
  std::string make_default(const std::string& name) const {
    return run_output("/usr/sbin/lpadmin -h " + socket().string() + " -d " + name);
  }

  //! The job's attributes once it is completed (or after ten seconds): state, name, copies.
  struct Job {
    int state = 0;
    std::string name;
    int copies = 0;
  };
  Job wait_job(const std::string& queue, int job_id) const {
    Job job;
    // The host is only part of the queue's name; the request goes to the server set in the
    // constructor.
    const std::string uri = "ipp://localhost/printers/" + queue;
    for (int i = 0; i < 200; ++i) {
      // A new request is built on each round because cupsDoRequest frees the one it is given.
      ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
      ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
      ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job_id);
      // The job's name is shown to its owner only.
      ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
      ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
      if (response != nullptr) {
        if (ipp_attribute_t* a = ippFindAttribute(response, "job-state", IPP_TAG_ENUM)) job.state = ippGetInteger(a, 0);
        if (ipp_attribute_t* a = ippFindAttribute(response, "job-name", IPP_TAG_ZERO)) job.name = ippGetString(a, 0, nullptr);
        if (ipp_attribute_t* a = ippFindAttribute(response, "copies", IPP_TAG_INTEGER)) job.copies = ippGetInteger(a, 0);
        ippDelete(response);
      }
      // Cancelled, aborted and completed are the highest job states, so each ends the wait and the
      // caller must still compare the state. A job that ends without an output file uses up the
      // full ten seconds.
      if (job.state >= IPP_JSTATE_CANCELED && std::filesystem::exists(output_of(queue))) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return job;
  }

 private:
  // The temporary stream closes at the end of the statement, so the text is on disk before cupsd
  // starts.
  static void write(const std::filesystem::path& p, const std::string& text) { std::ofstream(p) << text; }

  std::filesystem::path dir_;
  pid_t pid_ = -1;
};

}  // namespace vorn_test
