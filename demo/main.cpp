// A console tour of brindle::ZString: comparison, splitting, substrings,
// tokens, containers and search over fixed texts, one report line per result.

#include <brindle/ZString.h>

#include <iostream>
#include <string>

using brindle::ZString;

// Walks through ZString operations on fixed texts and prints each result for reading by eye; it
// checks nothing and returns 0. Order matters within a view: split() must precede getList() and
// indexing, and each token or container call starts where the previous one left the cursor.
int main() {
  ZString empty("");
  std::cout << (empty != ".") << std::endl;

  ZString identification("1659979856.747021214|user@localhost");
  std::cout << identification << std::endl;

  ZString record("11111:22222:33333:44444");
  std::cout << "test pre-split: [" << record << "]." << std::endl;
  record.split(std::string(":"), 1);
  std::cout << "test post-split: [" << record << "]." << std::endl;
  std::cout << "test sections: [" << record.getList().size() << "]."
            << std::endl;
  std::cout << record.getLength() << std::endl;
  for (int i = 0; static_cast<size_t>(i) < record.getList().size(); ++i)
    std::cout << i << ":" << record[i] << std::endl;

  ZString alphabet("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  std::cout << "substring: [" << alphabet.substring(10) << "]" << std::endl;

  ZString container("test(this is a container (with a nesting))012345");
  // The token is dropped; the call is there to bring the cursor to the '(' where getContainer()
  // must start.
  container.getTokenExclude("(");
  std::cout << "container: " << container.getContainer() << std::endl;
  std::cout << "rest: " << container.unparsed() << std::endl;

  // "MX" begins 26 bytes in.
  ZString search("this is a test string for MX 250xyzabc");
  std::cout << "find MX: " << search.find(ZString("MX")) << std::endl;
  std::cout << "unparsed: " << search.unparsed() << std::endl;
  return 0;
}
