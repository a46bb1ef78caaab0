#ifndef BRINDLE_TESTS_FIFO_FEED_H
#define BRINDLE_TESTS_FIFO_FEED_H

// Feeds `content`, which must outlive the feed, to a reader through a FIFO in
// a TempDir: a writer thread opens it, writes every byte and closes it, so
// that the reader meets the end right after the last byte. Declare the reader
// after the feed, so that it is closed before the writer is joined; the FIFO is
// removed with the feed.
//
//   FifoFeed feed(dir, "a\nb\n");
//   brindle::File file(feed.path, O_RDONLY, 0);

#include "TempDir.h"

#include <cerrno>
#include <csignal>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class FifoFeed {
public:
  FifoFeed(const TempDir &dir, std::string_view content)
      : path(dir.file("fifo")) {
    // A reader that stops early must not kill the writer with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    if (::mkfifo(path.c_str(), 0600) != 0)
      throw std::system_error(errno, std::generic_category(), "mkfifo");
    writer = std::thread([this, content] {
      int fd = ::open(path.c_str(), O_WRONLY);
      for (size_t done = 0; fd >= 0 && done < content.size();) {
        ssize_t wrote =
            ::write(fd, content.data() + done, content.size() - done);
        if (wrote <= 0)
          break;
        done += static_cast<size_t>(wrote);
      }
      ::close(fd);
    });
  }
  ~FifoFeed() {
    writer.join();
    ::unlink(path.c_str());
  }
  FifoFeed(const FifoFeed &) = delete;
  FifoFeed &operator=(const FifoFeed &) = delete;

  const std::string path;

private:
  std::thread writer;
};

#endif
