// vlmailhost: sends mail through the mail library as the transport provider does.
//
//   vlmailhost [--password PW] [--charset CODE] send --to ADDR [--cc ADDR] [--bcc ADDR]
//              [--subject T] [--priority 0|1|2] [--category C] (--text FILE | --rtf FILE)
//              [--repeat N]
//
// It opens a transport session for the user ID of VLCORE_HOME, a container on the mail file
// and a draft per message, sets the attributes, adds the recipients, writes the body, sends,
// and prints "MailResult 0x..." (with --repeat also "drafts=N seconds=S").
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vlcore/vlcore.h"
#include "vlmail/mail.h"

namespace {

// Parses a command line into Options, opens one mail session and container, and sends the same
// message as many times as asked. SendOne builds a new draft for each round, with AddRecipients
// filling in each recipient class, and main holds the container locked while it runs. A MailResult
// passes through all the steps: the first one that is not MAIL_OK stops the rest, is printed and
// makes the exit status 1.
struct Options {
    std::string password;
    // Keeps an empty password apart from none: without the option the session gets a null pointer.
    bool has_password = false;
    uint32_t charset = 44;
    std::vector<std::string> to, cc, bcc, categories;
    std::string subject;
    // Lets --subject "" still set the attribute, with empty text.
    bool has_subject = false;
    // Stays -1 when the option is absent, since 0 is a priority that can be asked for.
    int priority = -1;
    // Paths of the body file, not its text; Parse refuses the second once the first is set.
    std::string text, rtf;
    long repeat = 1;
};

int Usage() {
    std::fprintf(stderr,
                 "usage: vlmailhost [--password PW] [--charset CODE] send --to ADDR [--cc ADDR] "
                 "[--bcc ADDR] [--subject T] [--priority 0|1|2] [--category C] "
                 "(--text FILE | --rtf FILE) [--repeat N]\n");
    return 2;
}

// Accepts a decimal number only if it fills the whole text and lies in low..high. On overflow
// strtol returns the limit of long, which the range check turns away for the bounds used here.
// *value changes only on success.
bool Number(const char* text, long low, long high, long* value) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < low || v > high) return false;
    *value = v;
    return true;
}

// The word "send" divides the line: --password and --charset count only before it, the message
// options only after it. So "send --password X" is refused, and so is a second "send".
bool Parse(int argc, char** argv, Options* o) {
    int i = 1;
    bool send = false;
    for (; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument and moves i past it, or fails at the end of the line. If Number
        // then rejects the text, no later branch matches the same option and the chain ends in
        // false.
        auto value = [&](const char** out) {
            if (i + 1 >= argc) return false;
            *out = argv[++i];
            return true;
        };
        const char* v = nullptr;
        long n = 0;
        if (a == "send" && !send) {
            send = true;
        } else if (!send && a == "--password" && value(&v)) {
            o->password = v;
            o->has_password = true;
        } else if (!send && a == "--charset" && value(&v) && Number(v, 0, 0xFFFF, &n)) {
            o->charset = static_cast<uint32_t>(n);
        } else if (send && a == "--to" && value(&v)) {
            o->to.emplace_back(v);
        } else if (send && a == "--cc" && value(&v)) {
            o->cc.emplace_back(v);
        } else if (send && a == "--bcc" && value(&v)) {
            o->bcc.emplace_back(v);
        } else if (send && a == "--category" && value(&v)) {
            o->categories.emplace_back(v);
        } else if (send && a == "--subject" && value(&v)) {
            o->subject = v;
            o->has_subject = true;
        } else if (send && a == "--priority" && value(&v) && Number(v, 0, 2, &n)) {
            o->priority = static_cast<int>(n);
        } else if (send && a == "--text" && value(&v) && o->rtf.empty()) {
            o->text = v;
        } else if (send && a == "--rtf" && value(&v) && o->text.empty()) {
            o->rtf = v;
        } else if (send && a == "--repeat" && value(&v) && Number(v, 1, 1000000, &n)) {
            o->repeat = n;
        } else {
            return false;
        }
    }
    // --cc and --bcc do not stand in for --to, and a body file is required.
    return send && !o->to.empty() && (!o->text.empty() || !o->rtf.empty());
}

// Each address serves as both name and address, cut to the size of its field. An empty list gives
// MAIL_OK, so --cc and --bcc may be left out. Recipients added before a failure stay on the draft,
// which SendOne then closes.
MailResult AddRecipients(MailHandle draft, uint32_t recipient_class,
                         const std::vector<std::string>& addresses) {
    for (const std::string& address : addresses) {
        MailRecipientEntry entry{};
        entry.name_kind = 63;
        std::snprintf(entry.name, sizeof entry.name, "%s", address.c_str());
        entry.address_kind = MAIL_ADDRESS_ROUTED;
        std::snprintf(entry.address, sizeof entry.address, "%s", address.c_str());
        MailResult r = MailAddRecipient(draft, recipient_class, &entry, -1);
        if (r != MAIL_OK) return r;
    }
    return MAIL_OK;
}

MailResult SendOne(MailHandle session, const Options& o) {
    MailHandle draft = 0;
    MailResult r = MailDraftCreate(session, "VMC_MAIL", &draft);
    if (r != MAIL_OK) return r;
    if (o.has_subject) r = MailSetAttribute(draft, 91, 1, MAIL_TEXT_NUL, o.subject.c_str());
    if (r == MAIL_OK && o.priority >= 0) {
        // MAIL_VALUE_16 goes with a pointer to 16 bits, so the int is narrowed into a variable of
        // that size first.
        const uint16_t value = static_cast<uint16_t>(o.priority);
        r = MailSetAttribute(draft, 71, 1, MAIL_VALUE_16, &value);
    }
    for (const std::string& category : o.categories)
        if (r == MAIL_OK) r = MailSetAttribute(draft, 42, 1, MAIL_TEXT_NUL, category.c_str());
    if (r == MAIL_OK) r = AddRecipients(draft, MAIL_CLASS_TO, o.to);
    if (r == MAIL_OK) r = AddRecipients(draft, MAIL_CLASS_CC, o.cc);
    if (r == MAIL_OK) r = AddRecipients(draft, MAIL_CLASS_BCC, o.bcc);
    if (r == MAIL_OK) {
        MailDataBlock data{};
        // Just the path is handed over; Parse has made sure that one of the two is set.
        data.path = o.rtf.empty() ? o.text.c_str() : o.rtf.c_str();
        r = MailWriteItem(draft, MAIL_ITEM_BODY, o.rtf.empty() ? "VMC_TEXT" : "VMC_RTF", 0, nullptr,
                          &data, 1);
    }
    if (r == MAIL_OK) {
        // MailSend takes the draft's record, not its handle, so the draft is locked around the
        // call and unlocked whatever the outcome.
        MailDraft* record = nullptr;
        r = MailDraftLock(draft, &record);
        if (r == MAIL_OK) {
            CoreNoteId id = 0;
            r = MailSend(record, nullptr, nullptr, nullptr, nullptr, &id);
            MailDraftUnlock(record);
            // Success returns here, so MailMessageClose below is reached only by a draft that was
            // not sent.
            if (r == MAIL_OK) return r;
        }
    }
    MailMessageClose(draft);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!Parse(argc, argv, &o)) return Usage();
    CoreStatus status = CoreInit(argc, argv);
    if (status != CORE_NOERROR) {
        std::fprintf(stderr, "vlmailhost: the core does not start (status %u)\n", status);
        return 1;
    }
    MailHandle session = 0;
    MailResult r = MailSessionOpen(nullptr, nullptr, o.has_password ? o.password.c_str() : nullptr,
                                   0x10010, o.charset, MAIL_KIND_TRANSPORT, &session);
    MailHandle container = 0;
    if (r == MAIL_OK) r = MailContainerOpen(session, nullptr, 0, &container);
    long sent = 0;
    // Started after the session and container are open, so the seconds cover the drafts alone; a
    // steady clock ignores changes to the system time.
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; r == MAIL_OK && i < o.repeat; ++i) {
        MailContainer* record = nullptr;
        r = MailContainerLock(container, &record);
        if (r != MAIL_OK) break;
        r = SendOne(session, o);
        // Unlocked before r is looked at, so a failed draft does not leave the container locked.
        MailContainerUnlock(record);
        // Counts successes only: with --repeat 5 and a failure on the third draft the loop ends
        // and drafts=2 is printed.
        if (r == MAIL_OK) ++sent;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The container was opened from the session and is closed before it. A handle still 0 was
    // never opened and is skipped.
    if (container != 0) MailContainerClose(container, 0);
    if (session != 0) MailSessionClose(session);
    std::printf("MailResult 0x%08X\n", r);
    if (o.repeat > 1) std::printf("drafts=%ld seconds=%.3f\n", sent, seconds);
    if (r != MAIL_OK) std::fprintf(stderr, "vlmailhost: %s\n", MailResultText(r));
    CoreTerm();
    return r == MAIL_OK ? 0 : 1;
}
