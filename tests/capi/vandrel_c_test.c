/* A host written in C: the list handle, entries, status codes and the four
 * operations and the browser inventory through vandrel_c.h and the shared library alone.
 *
 * Usage: vandrel_c_test [--sample]
 * With --sample the library's prefix holds the sample made by vandrel_make_sample,
 * and the operations are checked on its browsers too. */
#include <stdio.h>
#include <string.h>

#include "vandrel_c.h"

/* Counts failed checks across the whole run. Both macros report and carry on, so one run can show
   several failures, and main turns a nonzero count into exit code 1. */
static int failures = 0;

/* The do/while wrapper makes the macro a single statement, so it can be the body of a for or if
   without braces. A failed check doesn't leave the function: the lines after it still run with
   whatever values they have. */
#define CHECK(condition)                                                              \
    do {                                                                              \
        if (!(condition)) {                                                           \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            ++failures;                                                               \
        }                                                                             \
    } while (0)

/* The call runs once and its result is kept in got_, so calls that change a list can be wrapped
   without being repeated by the failure message. The underscore keeps the name apart from the
   variables used inside the call expression. */
#define CHECK_STATUS(expected, call)                                                   \
    do {                                                                               \
        vandrel_status got_ = (call);                                                  \
        if (got_ != (expected)) {                                                      \
            fprintf(stderr, "%s:%d: %s gave %d (%s), expected %d\n", __FILE__, __LINE__, \
                    #call, (int)got_, vandrel_status_text(got_), (int)(expected));     \
            ++failures;                                                                \
        }                                                                              \
    } while (0)

/* A macro rather than a constant, because the paths below are built by joining adjacent string
   literals at compile time. */
#define PROGRAM_FILES "C:\\Program Files\\"
static const char kIe6[] = PROGRAM_FILES "Web Browser\\msie6.exe";
static const char kNs7[] = PROGRAM_FILES "Netscape\\Netscape\\Netscp.exe";
static const char kNs4[] = PROGRAM_FILES "Netscape\\Communicator\\Program\\netscape.exe";
static const char kNs6[] = PROGRAM_FILES "Netscape\\Netscape 6\\Netscp.exe";
static const char kNs3[] = PROGRAM_FILES "Navigator\\Program\\netscape.exe";
static const char kViewer[] = PROGRAM_FILES "Viewer\\viewer.exe";

/* Starts from the largest size_t, so if the call fails without writing, the result can't pass for
   one of the small counts the tests expect. */
static size_t size_of(const vandrel_list* list) {
    size_t size = (size_t)-1;
    CHECK_STATUS(VANDREL_OK, vandrel_list_size(list, &size));
    return size;
}

/* Gives a placeholder text instead of failing, so an index past the end makes a strcmp in the
   caller mismatch rather than read through null. The pointer comes from the list and the tests
   don't free it. */
static const char* entry(const vandrel_list* list, size_t index) {
    const char* text = NULL;
    if (vandrel_list_at(list, index, &text, NULL) != VANDREL_OK) return "(none)";
    return text;
}

/* Compares whole texts byte for byte, so a path in other letter case or in its short form doesn't
   count as held. */
static int holds(const vandrel_list* list, const char* text) {
    size_t i;
    size_t size = size_of(list);
    for (i = 0; i < size; ++i) {
        if (strcmp(entry(list, i), text) == 0) return 1;
    }
    return 0;
}

static void test_status_texts(void) {
    static const vandrel_status kStatuses[] = {VANDREL_OK, VANDREL_ERROR_INVALID_ARGUMENT,
                                               VANDREL_ERROR_OUT_OF_MEMORY, VANDREL_ERROR_BUFFER_TOO_SMALL,
                                               VANDREL_ERROR_INTERNAL, VANDREL_ERROR_STORE_WRITE};
    size_t i, j;
    for (i = 0; i < sizeof kStatuses / sizeof kStatuses[0]; ++i) {
        const char* text = vandrel_status_text(kStatuses[i]);
        CHECK(text != NULL && text[0] != '\0');
        /* Compares each text with those before it, so every pair is checked once: six codes give
           0+1+2+3+4+5 = 15 comparisons. A text shared by two codes fails here. */
        for (j = 0; j < i; ++j) CHECK(strcmp(text, vandrel_status_text(kStatuses[j])) != 0);
    }
    /* 77 is none of the codes in the table, so this pins the exact fallback text for values the
       library doesn't know. */
    CHECK(strcmp(vandrel_status_text((vandrel_status)77), "unknown status") == 0);
}

/* Every function refuses a null handle or a null required pointer. */
static void test_null_arguments(void) {
    vandrel_list* list = NULL;
    /* These starting values are markers: the refused calls below get pointers to them, and the
       checks after the block show that none was written. */
    size_t size = 7;
    const char* text = "unchanged";
    char buffer[4] = "abc";
    vandrel_browser browser = VANDREL_BROWSER_MS_7;

    CHECK_STATUS(VANDREL_ERROR_INVALID_ARGUMENT, vandrel_list_create(NULL));
    CHECK_STATUS(VANDREL_ERROR_INVALID_ARGUMENT, vandrel_list_size(NULL, &size));
    CHECK_STATUS(VANDREL_ERROR_INVALID_ARGUMENT, vandrel_list_get(NULL, 0, buffer, sizeof buffer, &size));
    CHECK_STATUS(VANDREL_ERROR_INVALID_ARGUMENT, vandrel_list_at(NULL, 0, &text, &size));
    CHECK_STATUS(VANDREL_ERROR_INVALID_ARGUMENT, vandrel_list_clear(NULL));
    CHECK_STATUS(VANDREL_ERROR_INVALID_ARGUMENT, vandrel_list_append(NULL, "x"));
    CHECK_STATUS(VANDREL_ERROR_INVALID_ARGUMENT, vandrel_update_list(NULL, "x"));
    CHECK_STATUS(VANDREL_ERROR_INVALID_ARGUMENT, vandrel_save_browser_path_list(NULL));
    CHECK_STATUS(VANDREL_ERROR_INVALID_ARGUMENT, vandrel_get_browser_path_list(NULL));
    CHECK_STATUS(VANDREL_ERROR_INVALID_ARGUMENT, vandrel_get_browser_version(NULL, &browser, NULL, NULL));
    CHECK_STATUS(VANDREL_ERROR_INVALID_ARGUMENT, vandrel_get_browser_version("C:\\x.exe", NULL, NULL, NULL));
    /* A refused call must leave its outputs alone, not only return the error, so callers may keep
       earlier values in them. */
    CHECK(size == 7 && strcmp(text, "unchanged") == 0 && strcmp(buffer, "abc") == 0);
    CHECK(browser == VANDREL_BROWSER_MS_7);
    /* Freeing null must be harmless, as with free. There is no status to look at; getting past
       this line is the check. */
    vandrel_list_free(NULL);

    /* From here the handle is valid and the other pointer is null, so a refusal can't be put down
       to the handle. */
    CHECK_STATUS(VANDREL_OK, vandrel_list_create(&list));
    CHECK(list != NULL);
    CHECK_STATUS(VANDREL_ERROR_INVALID_ARGUMENT, vandrel_list_size(list, NULL));
    CHECK_STATUS(VANDREL_ERROR_INVALID_ARGUMENT, vandrel_list_append(list, NULL));
    CHECK_STATUS(VANDREL_ERROR_INVALID_ARGUMENT, vandrel_update_list(list, NULL));
    /* The list needs an entry at index 0 before the next call; on an empty list the index would be
       refused too, and the null text pointer would go untested. */
    CHECK_STATUS(VANDREL_OK, vandrel_list_append(list, "C:\\a.exe"));
    CHECK_STATUS(VANDREL_ERROR_INVALID_ARGUMENT, vandrel_list_at(list, 0, NULL, &size));
    /* Only the valid append counted; the refused append and update added nothing. */
    CHECK(size_of(list) == 1);
    vandrel_list_free(list);
}

/* Entries come back as appended, by copy and by pointer; the copy says what it needs. */
static void test_entries(void) {
    /* Covers a plain path, an empty entry, spaces, and a byte above ASCII that isn't valid UTF-8
       on its own. The hex escape ends at the backslash; a hex digit right after it would be read
       as part of the escape. */
    static const char* const kEntries[] = {"C:\\a.exe", "", PROGRAM_FILES "b c\\d.exe", "C:\\caf\xe9\\x.exe"};
    const size_t count = sizeof kEntries / sizeof kEntries[0];
    vandrel_list* list = NULL;
    size_t i;

    CHECK_STATUS(VANDREL_OK, vandrel_list_create(&list));
    /* A new list is empty. */
    CHECK(size_of(list) == 0);
    for (i = 0; i < count; ++i) CHECK_STATUS(VANDREL_OK, vandrel_list_append(list, kEntries[i]));
    CHECK(size_of(list) == count);

    for (i = 0; i < count; ++i) {
        const size_t length = strlen(kEntries[i]);
        /* The longest entry has 26 characters, so with its NUL and the guard byte it uses 28 of
           the 64. A longer entry in the table must still leave room for both. */
        char buffer[64];
        size_t needed = 0;
        size_t at_length = 99;
        const char* text = NULL;

        /* Asking with no buffer gives the size, the NUL included. */
        CHECK_STATUS(VANDREL_ERROR_BUFFER_TOO_SMALL, vandrel_list_get(list, i, NULL, 0, &needed));
        /* For "C:\a.exe", 8 characters, needed is 9; for the empty entry it is 1. */
        CHECK(needed == length + 1);

        /* One byte short: refused, and not a byte written. */
        memset(buffer, '#', sizeof buffer);
        /* Cleared so that the value left by the size query above can't satisfy the next check. */
        needed = 0;
        /* For the empty entry one byte short means no room at all, which the size query has
           already covered. */
        if (length > 0) {
            CHECK_STATUS(VANDREL_ERROR_BUFFER_TOO_SMALL, vandrel_list_get(list, i, buffer, length, &needed));
            CHECK(needed == length + 1);
            /* Looks at the first byte of the buffer and at the first byte beyond the size passed,
               so neither a partial copy nor a stray NUL goes unnoticed. */
            CHECK(buffer[0] == '#' && buffer[length] == '#');
        }

        /* Exactly the size: the text and its NUL, the guard byte behind untouched. */
        CHECK_STATUS(VANDREL_OK, vandrel_list_get(list, i, buffer, length + 1, NULL));
        CHECK(strcmp(buffer, kEntries[i]) == 0);
        CHECK(buffer[length + 1] == '#');

        CHECK_STATUS(VANDREL_OK, vandrel_list_at(list, i, &text, &at_length));
        /* The length from vandrel_list_at leaves out the NUL, unlike the size from
           vandrel_list_get: 8 against 9 for "C:\a.exe". */
        CHECK(text != NULL && strcmp(text, kEntries[i]) == 0 && at_length == length);
    }

    /* A null buffer with a size claims room that is not there. */
    CHECK_STATUS(VANDREL_ERROR_INVALID_ARGUMENT, vandrel_list_get(list, 0, NULL, 16, NULL));

    /* Past the end, with and without a buffer. */
    {
        char buffer[8] = "guard";
        size_t needed = 5;
        const char* text = "guard";
        CHECK_STATUS(VANDREL_ERROR_INVALID_ARGUMENT, vandrel_list_get(list, count, buffer, sizeof buffer, &needed));
        /* The largest index would wrap round to 0 if the range check added one to it, so it must
           be refused as plainly as the index just past the end. */
        CHECK_STATUS(VANDREL_ERROR_INVALID_ARGUMENT, vandrel_list_get(list, (size_t)-1, NULL, 0, &needed));
        CHECK_STATUS(VANDREL_ERROR_INVALID_ARGUMENT, vandrel_list_at(list, count, &text, NULL));
        /* A bad index isn't reported as a short buffer, and needed keeps its 5: no size is given
           for an entry that doesn't exist. */
        CHECK(needed == 5 && strcmp(buffer, "guard") == 0 && strcmp(text, "guard") == 0);
    }

    CHECK_STATUS(VANDREL_OK, vandrel_list_clear(list));
    CHECK(size_of(list) == 0);
    {
        const char* text = "guard";
        /* Index 0 was valid before the clear and is now past the end. */
        CHECK_STATUS(VANDREL_ERROR_INVALID_ARGUMENT, vandrel_list_at(list, 0, &text, NULL));
        CHECK(strcmp(text, "guard") == 0);
    }
    /* Clearing a list that is already empty succeeds too. */
    CHECK_STATUS(VANDREL_OK, vandrel_list_clear(list));
    vandrel_list_free(list);
}

/* Missing files are no error: unknown, and the minor is neither written nor reported. */
static void test_missing_files(void) {
    /* None of these names resembles a Netscape executable, so the name alone decides nothing. The
       empty path is treated as a missing file, while a null path is an invalid argument. */
    static const char* const kPaths[] = {"C:\\vandrel-c-test\\no such folder\\browser.exe",
                                         "C:\\vandrel-c-test\\missing.exe", ""};
    vandrel_list* list = NULL;
    size_t i;

    for (i = 0; i < sizeof kPaths / sizeof kPaths[0]; ++i) {
        /* Starts as a real browser value, so finding UNKNOWN afterwards proves that the call wrote
           it. */
        vandrel_browser browser = VANDREL_BROWSER_MS_7;
        vandrel_uint32 minor = 0xdeadbeefu;
        int written = 42;
        CHECK_STATUS(VANDREL_OK, vandrel_get_browser_version(kPaths[i], &browser, &minor, &written));
        CHECK(browser == VANDREL_BROWSER_UNKNOWN);
        CHECK(minor == 0xdeadbeefu);
        CHECK(written == 0);
        /* The minor and the written flag are optional; only the browser pointer is required. */
        CHECK_STATUS(VANDREL_OK, vandrel_get_browser_version(kPaths[i], &browser, NULL, NULL));
    }

    /* A missing file named like a Netscape 7 goes by its name: the minor is 0 and reported. */
    {
        vandrel_browser browser = VANDREL_BROWSER_UNKNOWN;
        vandrel_uint32 minor = 0xdeadbeefu;
        int written = 0;
        CHECK_STATUS(VANDREL_OK,
                     vandrel_get_browser_version("C:\\vandrel-c-test\\Netscp.exe", &browser, &minor, &written));
        CHECK(browser == VANDREL_BROWSER_NS_7);
        CHECK(minor == 0 && written == 1);
        /* Reset because the call above left 1 here, which would hide a second call that doesn't
           write the flag. */
        written = 0;
        CHECK_STATUS(VANDREL_OK, vandrel_get_browser_version("C:\\vandrel-c-test\\netscp6.exe", &browser, NULL,
                                                              &written));
        /* The flag is 1 although the minor had nowhere to go: it tells that a minor is known for
           this browser, not that the caller received it. */
        CHECK(browser == VANDREL_BROWSER_NS_6 && written == 1);
    }

    /* Offering a missing file leaves the list as it was. */
    CHECK_STATUS(VANDREL_OK, vandrel_list_create(&list));
    /* One entry is there beforehand, so the check below can tell an untouched list from one that
       was emptied or added to. */
    CHECK_STATUS(VANDREL_OK, vandrel_list_append(list, "C:\\kept.exe"));
    for (i = 0; i < sizeof kPaths / sizeof kPaths[0]; ++i) CHECK_STATUS(VANDREL_OK, vandrel_update_list(list, kPaths[i]));
    CHECK(size_of(list) == 1 && strcmp(entry(list, 0), "C:\\kept.exe") == 0);
    vandrel_list_free(list);
}

/* The operations on the sample's browsers: classification, discovery, intake and the store. */
static void test_sample(void) {
    /* The paths expected from discovery. kViewer is left out, as it must not be taken for a
       browser. */
    static const char* const kFound[] = {kIe6, kNs7, kNs4, kNs6, kNs3};
    const size_t found = sizeof kFound / sizeof kFound[0];
    vandrel_list* list = NULL;
    vandrel_list* again = NULL;
    vandrel_browser browser = VANDREL_BROWSER_UNKNOWN;
    vandrel_uint32 minor = 0xdeadbeefu;
    int written = 42;
    size_t i;

    CHECK_STATUS(VANDREL_OK, vandrel_get_browser_version(kIe6, &browser, &minor, &written));
    /* A Microsoft browser has no minor to report, so the marker value survives and the flag is set
       to 0. */
    CHECK(browser == VANDREL_BROWSER_MS_6 && minor == 0xdeadbeefu && written == 0);
    CHECK_STATUS(VANDREL_OK, vandrel_get_browser_version(kNs4, &browser, &minor, &written));
    CHECK(browser == VANDREL_BROWSER_NS_4_5 && written == 0);
    CHECK_STATUS(VANDREL_OK, vandrel_get_browser_version(kViewer, &browser, &minor, &written));
    /* A program that isn't a browser gives OK with UNKNOWN, the same answer as a missing file; the
       status alone doesn't tell that a browser was recognised. */
    CHECK(browser == VANDREL_BROWSER_UNKNOWN && written == 0);

    /* Discovery finds the five browsers (their order depends on the store). */
    CHECK_STATUS(VANDREL_OK, vandrel_list_create(&list));
    CHECK_STATUS(VANDREL_OK, vandrel_get_browser_path_list(list));
    /* Together with the loop below this excludes duplicates and extras: five entries that hold
       five different paths can't hold anything else. */
    CHECK(size_of(list) == found);
    for (i = 0; i < found; ++i) CHECK(holds(list, kFound[i]));

    /* A command line naming a known browser moves it to the front; a non-browser stays out. */
    CHECK_STATUS(VANDREL_OK, vandrel_update_list(list, "\"C:\\Program Files\\Netscape\\Netscape 6\\Netscp.exe\" -url x"));
    CHECK(strcmp(entry(list, 0), kNs6) == 0);
    CHECK_STATUS(VANDREL_OK, vandrel_update_list(list, kViewer));
    /* Rejecting a program isn't an error either, so only the list shows what happened. The
       unchanged size also shows that the command line above moved kNs6 and didn't add it a second
       time. */
    CHECK(size_of(list) == found && !holds(list, kViewer));

    /* What is stored comes back first, in reverse stored order, when discovered again. */
    CHECK_STATUS(VANDREL_OK, vandrel_list_clear(list));
    /* Stored as kNs3 then kIe6, so discovery must give kIe6 at 0 and kNs3 at 1. */
    CHECK_STATUS(VANDREL_OK, vandrel_list_append(list, kNs3));
    CHECK_STATUS(VANDREL_OK, vandrel_list_append(list, kIe6));
    CHECK_STATUS(VANDREL_OK, vandrel_save_browser_path_list(list));
    /* A second, empty list is used, so the order checked below can only come from the store and
       not from what the first list holds. */
    CHECK_STATUS(VANDREL_OK, vandrel_list_create(&again));
    CHECK_STATUS(VANDREL_OK, vandrel_get_browser_path_list(again));
    /* Still five: the two stored paths are found by the probes as well, and must not be listed
       twice. */
    CHECK(size_of(again) == found);
    CHECK(strcmp(entry(again, 0), kIe6) == 0 && strcmp(entry(again, 1), kNs3) == 0);

    /* The store may be emptied. */
    CHECK_STATUS(VANDREL_OK, vandrel_list_clear(list));
    CHECK_STATUS(VANDREL_OK, vandrel_save_browser_path_list(list));
    vandrel_list_free(again);
    vandrel_list_free(list);
}

/* The inventory handle: every field of every record, and what is refused. */
static void test_inventory(int sample) {
    vandrel_browsers* browsers = NULL;
    /* A marker that can't be a real count, so the check after the call shows that the count was
       written. */
    size_t count = (size_t)-1;
    size_t i;
    int field;
    int is_default = 42;
    int defaults = 0;
    int chrome = 0;
    const char* text = NULL;
    vandrel_browser classic = VANDREL_BROWSER_MS_7;

    CHECK_STATUS(VANDREL_ERROR_INVALID_ARGUMENT, vandrel_browsers_find(NULL));
    CHECK_STATUS(VANDREL_ERROR_INVALID_ARGUMENT, vandrel_browsers_count(NULL, &count));
    CHECK_STATUS(VANDREL_OK, vandrel_browsers_find(&browsers));
    CHECK(browsers != NULL);
    CHECK_STATUS(VANDREL_ERROR_INVALID_ARGUMENT, vandrel_browsers_count(browsers, NULL));
    CHECK_STATUS(VANDREL_OK, vandrel_browsers_count(browsers, &count));
    CHECK(count != (size_t)-1);
    for (i = 0; i < count; ++i) {
        /* Walks the field values as numbers, which relies on PATH being the first and FOUND_BY the
           last with no gaps between. A field added after FOUND_BY wouldn't be covered here. */
        for (field = VANDREL_FIELD_PATH; field <= VANDREL_FIELD_FOUND_BY; ++field) {
            /* Reset for each field, so a pointer left from the field before can't pass the null
               check. */
            text = NULL;
            CHECK_STATUS(VANDREL_OK, vandrel_browsers_text(browsers, i, (vandrel_browser_field)field, &text));
            CHECK(text != NULL);
        }
        CHECK_STATUS(VANDREL_OK, vandrel_browsers_text(browsers, i, VANDREL_FIELD_SCOPE, &text));
        CHECK(strcmp(text, "machine") == 0 || strcmp(text, "user") == 0);
        CHECK_STATUS(VANDREL_OK, vandrel_browsers_text(browsers, i, VANDREL_FIELD_PATH, &text));
        /* Each path is expected to begin with a drive letter. The test for an empty text comes
           first and so guards the read of the second character. */
        CHECK(text[0] != '\0' && text[1] == ':');
        if (strcmp(text, "C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe") == 0) {
            chrome = 1;
            CHECK_STATUS(VANDREL_OK, vandrel_browsers_text(browsers, i, VANDREL_FIELD_FAMILY, &text));
            CHECK(strcmp(text, "chrome") == 0);
            CHECK_STATUS(VANDREL_OK, vandrel_browsers_text(browsers, i, VANDREL_FIELD_FOUND_BY, &text));
            /* Compares the first 11 characters, the comma included: start-menu must be the first
               source named, and another must follow it. */
            CHECK(strncmp(text, "start-menu,", 11) == 0);
        }
        CHECK_STATUS(VANDREL_OK, vandrel_browsers_is_default(browsers, i, &is_default));
        CHECK(is_default == 0 || is_default == 1);
        /* Each flag is 0 or 1, so the sum is the number of default browsers. There may be none,
           but not two. */
        defaults += is_default;
        /* Only the status is checked: the classic value may differ from record to record. */
        CHECK_STATUS(VANDREL_OK, vandrel_browsers_classic(browsers, i, &classic));
    }
    CHECK(defaults <= 1);
    /* Both sides are 0 or 1. With the sample this path must be listed; without it, it must not be,
       so a prefix that has this browser fails a run without --sample. */
    CHECK(chrome == sample);
    /* Past the end, an unknown field and null outputs are refused and leave the outputs alone. */
    text = "untouched";
    /* count is the first index past the end, and it is 0 for an empty inventory, so this check
       needs no record and stands outside the condition below. */
    CHECK_STATUS(VANDREL_ERROR_INVALID_ARGUMENT, vandrel_browsers_text(browsers, count, VANDREL_FIELD_PATH, &text));
    CHECK(strcmp(text, "untouched") == 0);
    /* These calls need a real record at index 0; in an empty inventory the index itself would be
       refused and the bad field or null output would not be what is tested. */
    if (count > 0) {
        CHECK_STATUS(VANDREL_ERROR_INVALID_ARGUMENT,
                     vandrel_browsers_text(browsers, 0, (vandrel_browser_field)(VANDREL_FIELD_FOUND_BY + 1), &text));
        CHECK_STATUS(VANDREL_ERROR_INVALID_ARGUMENT, vandrel_browsers_text(browsers, 0, VANDREL_FIELD_PATH, NULL));
        CHECK_STATUS(VANDREL_ERROR_INVALID_ARGUMENT, vandrel_browsers_is_default(browsers, 0, NULL));
        CHECK_STATUS(VANDREL_ERROR_INVALID_ARGUMENT, vandrel_browsers_classic(browsers, 0, NULL));
    }
    /* Set again because the loop may have left 0 or 1 here. */
    is_default = 42;
    CHECK_STATUS(VANDREL_ERROR_INVALID_ARGUMENT, vandrel_browsers_is_default(browsers, count, &is_default));
    CHECK(is_default == 42);
    CHECK_STATUS(VANDREL_ERROR_INVALID_ARGUMENT, vandrel_browsers_classic(NULL, 0, &classic));
    vandrel_browsers_free(browsers);
    /* Like the list, the inventory accepts null when freed. */
    vandrel_browsers_free(NULL);
}

/* Without the sample: discovery and the store work on whatever the prefix holds. */
static void test_store_round_trip(void) {
    vandrel_list* list = NULL;
    size_t i;
    size_t size;

    CHECK_STATUS(VANDREL_OK, vandrel_list_create(&list));
    CHECK_STATUS(VANDREL_OK, vandrel_get_browser_path_list(list));
    size = size_of(list);
    /* Nothing is known about which browsers are installed, or whether there are any, so the only
       demand is that no entry is empty. */
    for (i = 0; i < size; ++i) CHECK(entry(list, i)[0] != '\0');
    /* An empty list stored leaves no store behind. */
    CHECK_STATUS(VANDREL_OK, vandrel_list_clear(list));
    /* This replaces whatever the prefix had stored, so the run doesn't leave an earlier list in
       place. */
    CHECK_STATUS(VANDREL_OK, vandrel_save_browser_path_list(list));
    vandrel_list_free(list);
}

int main(int argc, char** argv) {
    /* Only the first argument is looked at, and any other text counts as no sample. The result is
       exactly 0 or 1, which test_inventory relies on when it compares it with its own flag. */
    const int sample = argc > 1 && strcmp(argv[1], "--sample") == 0;
    test_status_texts();
    test_null_arguments();
    test_entries();
    test_missing_files();
    /* Runs before both tests below, which write the store, so the inventory is taken with the
       store as the run found it. */
    test_inventory(sample);
    if (sample) {
        test_sample();
    } else {
        test_store_round_trip();
    }
    if (failures != 0) {
        fprintf(stderr, "%d checks failed\n", failures);
        return 1;
    }
    printf("all checks passed\n");
    return 0;
}
