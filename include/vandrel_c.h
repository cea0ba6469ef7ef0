/**
 * @file vandrel_c.h
 * @brief The C interface of Vandrel: the four operations of vandrel.h and the
 * browser inventory of vandrel_browsers.h, for hosts in any language.
 *
 * Nothing but C types crosses this interface: a list handle that the library
 * creates and frees, NUL-terminated narrow strings in the ANSI code page (the
 * inventory's texts are UTF-8), and plain integers. Every function that can fail says so through its
 * ::vandrel_status result; no exception leaves the library.
 *
 * The header is plain C (C89 and later) and C++, and includes no platform
 * header.
 *
 * Threads: calls on different lists may run at the same time; calls on one
 * list must not. Like the C++ interface, calls that touch the stored list are
 * not serialised against each other.
 */
#ifndef VANDREL_C_H
#define VANDREL_C_H

#include <stddef.h>

/**
 * @def VANDREL_C_API
 * @brief Marks a function of the C interface: exported by the shared library
 * that defines it (VANDREL_BUILD), plain with the static archive
 * (VANDREL_STATIC), imported otherwise.
 */
#if defined(_WIN32)
#  if defined(VANDREL_BUILD)
#    define VANDREL_C_API __declspec(dllexport)
#  elif defined(VANDREL_STATIC)
#    define VANDREL_C_API
#  else
#    define VANDREL_C_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__)
#  define VANDREL_C_API __attribute__((visibility("default")))
#else
#  define VANDREL_C_API
#endif

/**
 * @def VANDREL_C_NOEXCEPT
 * @brief Tells C++ callers that a function of the C interface never throws.
 */
#if defined(__cplusplus) && __cplusplus >= 201103L
#  define VANDREL_C_NOEXCEPT noexcept
#else
#  define VANDREL_C_NOEXCEPT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/** @brief An unsigned integer of exactly 32 bits (a minor version). */
typedef unsigned int vandrel_uint32;

/** @brief The result of every function of the C interface that can fail. */
typedef enum vandrel_status {
    /** The call did what it says. */
    VANDREL_OK = 0,
    /** A required pointer was null, or an index was past the end of the list. */
    VANDREL_ERROR_INVALID_ARGUMENT = 1,
    /** Memory ran out, or the list would grow past its largest size. */
    VANDREL_ERROR_OUT_OF_MEMORY = 2,
    /** The caller's buffer is smaller than the size the call hands back. */
    VANDREL_ERROR_BUFFER_TOO_SMALL = 3,
    /** Anything else went wrong inside the library. */
    VANDREL_ERROR_INTERNAL = 4,
    /**
     * The call ran to its end, but at least one value of the stored list could
     * not be written: the error box was shown once per value, the other values
     * were written and the list holds its result.
     */
    VANDREL_ERROR_STORE_WRITE = 5
} vandrel_status;

/**
 * @brief Browser family and generation; the same numbers as the BROWSER
 * enumeration of vandrel.h. 9 is never produced.
 */
typedef enum vandrel_browser {
    VANDREL_BROWSER_UNKNOWN = 0,    /**< no recognised browser */
    VANDREL_BROWSER_MS_4_NEW = 1,   /**< Microsoft 4, minor above 70 */
    VANDREL_BROWSER_NS_4_0 = 2,     /**< Netscape 4, minor below 50 */
    VANDREL_BROWSER_MS_4_70 = 3,    /**< Microsoft 4.70 */
    VANDREL_BROWSER_NS_3 = 4,       /**< Netscape 3 */
    VANDREL_BROWSER_MS_4_OLD = 5,   /**< Microsoft 4, minor below 70 */
    VANDREL_BROWSER_NS_2 = 6,       /**< Netscape 2 */
    VANDREL_BROWSER_NS_4_5 = 7,     /**< Netscape 4, minor 50 and above */
    VANDREL_BROWSER_MS_5 = 8,       /**< Microsoft 5 */
    VANDREL_BROWSER_NS_6 = 10,      /**< Netscape 6 */
    VANDREL_BROWSER_MS_6 = 11,      /**< Microsoft 6 */
    VANDREL_BROWSER_NS_7 = 12,      /**< Netscape 7 */
    VANDREL_BROWSER_MS_7 = 13       /**< Microsoft 7 */
} vandrel_browser;

/**
 * @brief A list of browser executable paths, front first, owned by the
 * library and reached only through this handle.
 */
typedef struct vandrel_list vandrel_list;

/**
 * @brief A short English text for a status, such as "out of memory".
 * @param status Any value, known or not.
 * @return A static NUL-terminated text; never null.
 */
VANDREL_C_API const char* vandrel_status_text(vandrel_status status) VANDREL_C_NOEXCEPT;

/**
 * @brief Creates an empty list.
 * @param[out] list Receives the new handle; set to null on failure.
 * @return ::VANDREL_OK, ::VANDREL_ERROR_INVALID_ARGUMENT (list is null) or
 * ::VANDREL_ERROR_OUT_OF_MEMORY.
 */
VANDREL_C_API vandrel_status vandrel_list_create(vandrel_list** list) VANDREL_C_NOEXCEPT;

/**
 * @brief Frees a list and every entry in it. Pointers handed out by
 * vandrel_list_at() for this list become invalid.
 * @param list A handle from vandrel_list_create(), or null (nothing happens).
 */
VANDREL_C_API void vandrel_list_free(vandrel_list* list) VANDREL_C_NOEXCEPT;

/**
 * @brief The number of entries.
 * @param list The list.
 * @param[out] size Receives the number of entries.
 * @return ::VANDREL_OK or ::VANDREL_ERROR_INVALID_ARGUMENT (a null pointer).
 */
VANDREL_C_API vandrel_status vandrel_list_size(const vandrel_list* list, size_t* size) VANDREL_C_NOEXCEPT;

/**
 * @brief Copies one entry into the caller's buffer, with its terminating NUL.
 *
 * Call it with a null buffer and a size of 0 to learn the size needed.
 * Entries are narrow strings in the ANSI code page; an entry is normally free
 * of NULs, and otherwise all its bytes are copied.
 *
 * @param list The list.
 * @param index The position from the front, from 0.
 * @param[out] buffer Receives the entry and a NUL; may be null when
 * buffer_size is 0. Left untouched unless the call succeeds.
 * @param buffer_size The size of buffer in bytes.
 * @param[out] needed Receives the size needed in bytes, the entry's length
 * plus one, whenever list and index are valid; may be null.
 * @return ::VANDREL_OK, ::VANDREL_ERROR_BUFFER_TOO_SMALL (buffer_size is below
 * the size needed) or ::VANDREL_ERROR_INVALID_ARGUMENT (null list, index past
 * the end, or a null buffer with a non-zero size).
 */
VANDREL_C_API vandrel_status vandrel_list_get(const vandrel_list* list, size_t index, char* buffer,
                                              size_t buffer_size, size_t* needed) VANDREL_C_NOEXCEPT;

/**
 * @brief Points at one entry inside the list, without copying.
 *
 * The text stays valid until the next call that changes this list or frees it
 * (vandrel_list_clear(), vandrel_list_append(), vandrel_update_list(),
 * vandrel_get_browser_path_list(), vandrel_list_free()); copy it to keep it.
 *
 * @param list The list.
 * @param index The position from the front, from 0.
 * @param[out] entry Receives the NUL-terminated entry.
 * @param[out] length Receives the entry's length in bytes, without the NUL;
 * may be null.
 * @return ::VANDREL_OK or ::VANDREL_ERROR_INVALID_ARGUMENT (a null pointer or
 * an index past the end).
 */
VANDREL_C_API vandrel_status vandrel_list_at(const vandrel_list* list, size_t index, const char** entry,
                                             size_t* length) VANDREL_C_NOEXCEPT;

/**
 * @brief Removes every entry.
 * @param list The list.
 * @return ::VANDREL_OK or ::VANDREL_ERROR_INVALID_ARGUMENT (list is null).
 */
VANDREL_C_API vandrel_status vandrel_list_clear(vandrel_list* list) VANDREL_C_NOEXCEPT;

/**
 * @brief Appends an entry at the back as it is, without any check; to build a
 * list to store, or one restored by the host.
 * @param list The list.
 * @param entry The NUL-terminated text to append.
 * @return ::VANDREL_OK, ::VANDREL_ERROR_INVALID_ARGUMENT (a null pointer) or
 * ::VANDREL_ERROR_OUT_OF_MEMORY (the list is unchanged).
 */
VANDREL_C_API vandrel_status vandrel_list_append(vandrel_list* list, const char* entry) VANDREL_C_NOEXCEPT;

/**
 * @brief Offers one path or shell command line to the list (UpdateList).
 *
 * A file that the list already holds moves to the front; a new file that
 * exists and is a recognised browser is appended at the back in its long
 * form; anything else leaves the list as it is.
 *
 * @param list The list.
 * @param candidate The NUL-terminated path or command line.
 * @return ::VANDREL_OK (whether or not the list changed),
 * ::VANDREL_ERROR_INVALID_ARGUMENT (a null pointer),
 * ::VANDREL_ERROR_OUT_OF_MEMORY or ::VANDREL_ERROR_INTERNAL; after an error
 * the list is whole but may lack the candidate.
 */
VANDREL_C_API vandrel_status vandrel_update_list(vandrel_list* list, const char* candidate) VANDREL_C_NOEXCEPT;

/**
 * @brief Replaces the list stored for the current user with this one
 * (SaveBrowserPathList). The list is only read.
 * @param list The list to store.
 * @return ::VANDREL_OK, ::VANDREL_ERROR_INVALID_ARGUMENT (list is null),
 * ::VANDREL_ERROR_STORE_WRITE (a value could not be written),
 * ::VANDREL_ERROR_OUT_OF_MEMORY or ::VANDREL_ERROR_INTERNAL (the store may
 * then hold a front part of the list).
 */
VANDREL_C_API vandrel_status vandrel_save_browser_path_list(const vandrel_list* list) VANDREL_C_NOEXCEPT;

/**
 * @brief Finds the installed browsers, merges the stored list and stores the
 * result (GetBrowserPathList).
 *
 * Every path found is offered to the list as by vandrel_update_list(); the
 * list is not emptied first.
 *
 * @param list The list to add to.
 * @return ::VANDREL_OK, ::VANDREL_ERROR_INVALID_ARGUMENT (list is null),
 * ::VANDREL_ERROR_STORE_WRITE (the list holds the result, but a value of it
 * could not be stored), ::VANDREL_ERROR_OUT_OF_MEMORY or
 * ::VANDREL_ERROR_INTERNAL (the list is whole but may be incomplete).
 */
VANDREL_C_API vandrel_status vandrel_get_browser_path_list(vandrel_list* list) VANDREL_C_NOEXCEPT;

/**
 * @brief Classifies an executable by its version resource, or by two known
 * file names when it has none (GetBrowserVersion).
 *
 * A missing file, or one that is no browser, is no error: it gives
 * ::VANDREL_BROWSER_UNKNOWN.
 *
 * @param path The NUL-terminated Windows path of the file (ANSI code page).
 * @param[out] browser Receives the family and generation.
 * @param[out] minor Receives the minor version of a Microsoft 4.x browser, or
 * 0 when the file name decided; otherwise left untouched. May be null.
 * @param[out] minor_written Receives 1 when the call hands back a minor
 * version (written to minor when minor is not null), else 0. May be null.
 * @return ::VANDREL_OK, ::VANDREL_ERROR_INVALID_ARGUMENT (path or browser is
 * null), ::VANDREL_ERROR_OUT_OF_MEMORY or ::VANDREL_ERROR_INTERNAL; the
 * outputs are written only on success.
 */
VANDREL_C_API vandrel_status vandrel_get_browser_version(const char* path, vandrel_browser* browser,
                                                         vandrel_uint32* minor,
                                                         int* minor_written) VANDREL_C_NOEXCEPT;

/**
 * @brief The browser inventory (vandrel_browsers.h): a read-only snapshot of
 * every installed browser, owned by the library and reached only through this
 * handle.
 */
typedef struct vandrel_browsers vandrel_browsers;

/** @brief The text fields of one inventory record, for vandrel_browsers_text(). */
typedef enum vandrel_browser_field {
    VANDREL_FIELD_PATH = 0,     /**< the long Windows path */
    VANDREL_FIELD_FAMILY = 1,   /**< "chrome", "firefox", ... or "other" */
    VANDREL_FIELD_NAME = 2,     /**< the product name the executable states */
    VANDREL_FIELD_CHANNEL = 3,  /**< "stable", "beta", ... or empty */
    VANDREL_FIELD_VERSION = 4,  /**< the version users see */
    VANDREL_FIELD_ARCH = 5,     /**< "x86", "x64" or "arm64" */
    VANDREL_FIELD_SCOPE = 6,    /**< "machine" or "user" */
    VANDREL_FIELD_FOUND_BY = 7  /**< the sources that found it, joined by "," */
} vandrel_browser_field;

/**
 * @brief Takes the inventory of every browser installed for the current user
 * and the machine. Reads only: nothing is stored.
 * @param[out] browsers Receives the new handle (free it with
 * vandrel_browsers_free()); set to null on failure.
 * @return ::VANDREL_OK (also when no browser is found),
 * ::VANDREL_ERROR_INVALID_ARGUMENT (browsers is null),
 * ::VANDREL_ERROR_OUT_OF_MEMORY or ::VANDREL_ERROR_INTERNAL.
 */
VANDREL_C_API vandrel_status vandrel_browsers_find(vandrel_browsers** browsers) VANDREL_C_NOEXCEPT;

/**
 * @brief Frees an inventory. Texts handed out by vandrel_browsers_text() for
 * it become invalid.
 * @param browsers A handle from vandrel_browsers_find(), or null (nothing happens).
 */
VANDREL_C_API void vandrel_browsers_free(vandrel_browsers* browsers) VANDREL_C_NOEXCEPT;

/**
 * @brief The number of records.
 * @param browsers The inventory.
 * @param[out] count Receives the number of records.
 * @return ::VANDREL_OK or ::VANDREL_ERROR_INVALID_ARGUMENT (a null pointer).
 */
VANDREL_C_API vandrel_status vandrel_browsers_count(const vandrel_browsers* browsers,
                                                    size_t* count) VANDREL_C_NOEXCEPT;

/**
 * @brief One text field of one record, without copying.
 * @param browsers The inventory.
 * @param index The record, from 0.
 * @param field Which field.
 * @param[out] text Receives the NUL-terminated UTF-8 text, which stays valid
 * until vandrel_browsers_free().
 * @return ::VANDREL_OK or ::VANDREL_ERROR_INVALID_ARGUMENT (a null pointer, an
 * index past the end or an unknown field).
 */
VANDREL_C_API vandrel_status vandrel_browsers_text(const vandrel_browsers* browsers, size_t index,
                                                   vandrel_browser_field field,
                                                   const char** text) VANDREL_C_NOEXCEPT;

/**
 * @brief Whether one record is the default browser for http.
 * @param browsers The inventory.
 * @param index The record, from 0.
 * @param[out] is_default Receives 1 for the default, else 0.
 * @return ::VANDREL_OK or ::VANDREL_ERROR_INVALID_ARGUMENT (a null pointer or
 * an index past the end).
 */
VANDREL_C_API vandrel_status vandrel_browsers_is_default(const vandrel_browsers* browsers, size_t index,
                                                         int* is_default) VANDREL_C_NOEXCEPT;

/**
 * @brief What vandrel_get_browser_version() says of one record's file.
 * @param browsers The inventory.
 * @param index The record, from 0.
 * @param[out] browser Receives the classic family and generation.
 * @return ::VANDREL_OK or ::VANDREL_ERROR_INVALID_ARGUMENT (a null pointer or
 * an index past the end).
 */
VANDREL_C_API vandrel_status vandrel_browsers_classic(const vandrel_browsers* browsers, size_t index,
                                                      vandrel_browser* browser) VANDREL_C_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* VANDREL_C_H */
