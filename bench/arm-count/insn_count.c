/* A qemu TCG plugin that counts the guest instructions a program executes, in total, by frame and
 * by the function each translated block starts in, and writes the counts when the program ends:
 *
 *   qemu-arm -plugin ./libinsn_count.so,out=FILE[,mark=SYMBOL] PROGRAM
 *
 * FILE gets "total N", then with a mark "frames N1 N2 ...", the total counted each time the
 * function whose symbol starts with SYMBOL (the host layer's frame shown) was entered, and then "N name" for
 * every function that ran (blocks outside the program's own symbols, in the shared libraries, count under
 * "(libraries)"). bench/frame-cost builds it against the plugin header of Debian's qemu source. A
 * block adds its instruction count once per execution, inline, so the count is exact and costs
 * little. */
#include <qemu-plugin.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

QEMU_PLUGIN_EXPORT int qemu_plugin_version = QEMU_PLUGIN_VERSION;

struct slot {
    const char* name; /* qemu's own symbol string: one pointer for each symbol */
    uint64_t count;
};

enum { SLOTS = 1 << 16 };
static struct slot* slots;
static char out[4096];
static char mark[512];
static uint64_t total;
static uint64_t* frames;
static size_t frameCount, frameRoom;
static uint64_t markEntry = UINT64_MAX; /* the first block translated in the mark: its entry */

static struct slot* slot_of(const char* name) {
    if (!name) name = "(libraries)";
    size_t h = ((uintptr_t)name >> 3) * 0x9E3779B97F4A7C15ull >> 48;
    for (;; h = (h + 1) & (SLOTS - 1)) {
        if (slots[h].name == name) return &slots[h];
        if (!slots[h].name) {
            slots[h].name = name;
            return &slots[h];
        }
    }
}

static void frameEntered(unsigned int vcpu, void* data) {
    (void)vcpu, (void)data;
    if (frameCount == frameRoom) {
        frameRoom = frameRoom ? 2 * frameRoom : 4096;
        frames = realloc(frames, frameRoom * sizeof *frames);
        if (!frames) abort();
    }
    frames[frameCount++] = total;
}

static void translated(qemu_plugin_id_t id, struct qemu_plugin_tb* tb) {
    (void)id;
    const size_t n = qemu_plugin_tb_n_insns(tb);
    const char* symbol = qemu_plugin_insn_symbol(qemu_plugin_tb_get_insn(tb, 0));
    struct slot* s = slot_of(symbol);
    qemu_plugin_register_vcpu_tb_exec_inline(tb, QEMU_PLUGIN_INLINE_ADD_U64, &s->count, n);
    qemu_plugin_register_vcpu_tb_exec_inline(tb, QEMU_PLUGIN_INLINE_ADD_U64, &total, n);
    if (mark[0] && symbol && strncmp(symbol, mark, strlen(mark)) == 0) {
        const uint64_t at = qemu_plugin_tb_vaddr(tb);
        if (markEntry == UINT64_MAX) markEntry = at;
        if (at == markEntry)
            qemu_plugin_register_vcpu_tb_exec_cb(tb, frameEntered, QEMU_PLUGIN_CB_NO_REGS, NULL);
    }
}

static void ended(qemu_plugin_id_t id, void* data) {
    (void)id, (void)data;
    FILE* f = fopen(out, "w");
    if (!f) return;
    fprintf(f, "total %llu\n", (unsigned long long)total);
    if (mark[0]) {
        fprintf(f, "frames");
        for (size_t i = 0; i < frameCount; ++i)
            fprintf(f, " %llu", (unsigned long long)frames[i]);
        fprintf(f, "\n");
    }
    for (size_t i = 0; i < SLOTS; ++i)
        if (slots[i].count) fprintf(f, "%llu %s\n", (unsigned long long)slots[i].count, slots[i].name);
    fclose(f);
}

QEMU_PLUGIN_EXPORT int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t* info, int argc,
                                           char** argv) {
    (void)info;
    for (int i = 0; i < argc; ++i)
        if (strncmp(argv[i], "out=", 4) == 0)
            snprintf(out, sizeof out, "%s", argv[i] + 4);
        else if (strncmp(argv[i], "mark=", 5) == 0)
            snprintf(mark, sizeof mark, "%s", argv[i] + 5);
    if (!out[0]) {
        fprintf(stderr, "insn_count: give out=FILE\n");
        return -1;
    }
    slots = calloc(SLOTS, sizeof *slots);
    if (!slots) return -1;
    qemu_plugin_register_vcpu_tb_trans_cb(id, translated);
    qemu_plugin_register_atexit_cb(id, ended, NULL);
    return 0;
}
