// The client draws into its frame buffer while the library shows it: nothing orders those pixel
// writes against a blit's reads, by design (a frame may tear, never break). A blit holds one of
// these so that thread-sanitizer builds ignore its reads and keep watching everything else; in
// other builds it is nothing.
#pragma once

namespace zentravo {

#if defined(__SANITIZE_THREAD__)
#define ZENTRAVO_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZENTRAVO_THREAD_SANITIZER 1
#endif
#endif

#ifdef ZENTRAVO_THREAD_SANITIZER
extern "C" void AnnotateIgnoreReadsBegin(const char* file, int line);
extern "C" void AnnotateIgnoreReadsEnd(const char* file, int line);
#endif

class UnorderedFrameReads {
  public:
#ifdef ZENTRAVO_THREAD_SANITIZER
    UnorderedFrameReads() {
        AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
    }
    ~UnorderedFrameReads() {
        AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
    }
#else
    UnorderedFrameReads() {}  // user-provided, so a guard that does nothing is not "unused"
#endif
    UnorderedFrameReads(const UnorderedFrameReads&) = delete;
    UnorderedFrameReads& operator=(const UnorderedFrameReads&) = delete;
};

}  // namespace zentravo
