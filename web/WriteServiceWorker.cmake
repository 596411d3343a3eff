# Writes the service worker (sw.js.in -> OUTPUT) for the page in DIR: the files it caches (FILES,
# names relative to DIR), those it caches once the page first asks for them (LAZY: the pictures of
# the other pixel ratios), and its cache's version, VERSION followed by a digest of those files, so
# every build that changes any of them caches apart from every other.
#   cmake -DTEMPLATE=... -DOUTPUT=... -DDIR=... -DFILES=a;b -DLAZY=c;d -DVERSION=... -P WriteServiceWorker.cmake
cmake_policy(SET CMP0057 NEW)
set(digests "")
set(quoted "")
set(quoted_lazy "")
foreach(file IN LISTS FILES LAZY)
  if(NOT EXISTS "${DIR}/${file}")
    message(FATAL_ERROR "the page has no ${file} to cache (in ${DIR})")
  endif()
  file(SHA256 "${DIR}/${file}" digest)
  string(APPEND digests "${file} ${digest}\n")
  if(file IN_LIST LAZY)
    list(APPEND quoted_lazy "'${file}'")
  else()
    list(APPEND quoted "'${file}'")
  endif()
endforeach()
string(SHA256 all "${digests}")
string(SUBSTRING "${all}" 0 16 all)
set(NUMORA_WEB_CACHE_VERSION "${VERSION}-${all}")
list(JOIN quoted ", " NUMORA_WEB_CACHED_FILES)
list(JOIN quoted_lazy ", " NUMORA_WEB_LAZY_FILES)
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
