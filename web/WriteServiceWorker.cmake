# Writes the service worker (sw.js.in -> OUTPUT) for the page in DIR: the files it caches (FILES,
# names relative to DIR) and its cache's version, VERSION followed by a digest of those files, so
# every build that changes any of them caches apart from every other.
#   cmake -DTEMPLATE=... -DOUTPUT=... -DDIR=... -DFILES=a;b -DVERSION=... -P WriteServiceWorker.cmake
set(digests "")
set(quoted "")
foreach(file IN LISTS FILES)
  if(NOT EXISTS "${DIR}/${file}")
    message(FATAL_ERROR "the page has no ${file} to cache (in ${DIR})")
  endif()
  file(SHA256 "${DIR}/${file}" digest)
  string(APPEND digests "${file} ${digest}\n")
  list(APPEND quoted "'${file}'")
endforeach()
string(SHA256 all "${digests}")
string(SUBSTRING "${all}" 0 16 all)
set(NUMORA_WEB_CACHE_VERSION "${VERSION}-${all}")
list(JOIN quoted ", " NUMORA_WEB_CACHED_FILES)
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
