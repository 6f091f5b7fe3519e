#!/usr/bin/python3
"""Word for Windows 6.0 documents for the tests, built from the published file layout.

Nothing on Debian writes Word 6, so the reader's fixtures are put together here: the
"WordDocument" stream (file information block of nFib 101, the text at 768, character and
paragraph property pages with their bin tables, style sheet, font table, document properties,
section table with section modifiers, a piece table; for a fast-saved document the pieces lie
shuffled in the stream) wrapped into a compound file by `gsf createole`.

    make_doc.py OUTDIR NAME...      writes OUTDIR/NAME.doc for each fixture
    make_doc.py OUTDIR big:MB       a document of about MB megabytes of text
    make_doc.py OUTDIR dense:MB     the same with a run change every ~20 characters, a
                                    paragraph every ~300 and a table every ~2 pages
    make_doc.py OUTDIR pieces:N     a fast-saved document of N pieces
    make_doc.py --list              the fixtures' names
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile

FC_MIN = 768
PAGE = 512

# Property modifiers (sprms) used below, as bytes.


def sprm_byte(op, value):
    return bytes([op, value & 0xFF])


def sprm_word(op, value):
    return bytes([op]) + struct.pack('<H', value & 0xFFFF)


BOLD = sprm_byte(85, 1)
ITALIC = sprm_byte(86, 1)


def FONT(n):
    return sprm_word(93, n)


def SIZE(half_points):
    return sprm_word(99, half_points)


def COLOUR(ico):
    return sprm_byte(98, ico)


def SUPERSCRIPT(position):
    return sprm_byte(104, 1) + sprm_word(101, position)


def JUSTIFY(jc):
    return sprm_byte(5, jc)


def LEFT_INDENT(twips):
    return sprm_word(17, twips)


def FIRST_LINE(twips):
    return sprm_word(19, twips)


def SPACE_AFTER(twips):
    return sprm_word(22, twips)


def TABS(positions):
    """A tab change adding left stops at the positions."""
    body = bytes([0]) + bytes([len(positions)])
    body += b''.join(struct.pack('<h', p) for p in positions)
    body += bytes([0] * len(positions))
    return bytes([15, len(body)]) + body


def TAB_STOPS(stops):
    """A tab change adding stops [(position, descriptor)]: alignment in the low three bits,
    the leader above them."""
    body = bytes([0, len(stops)])
    body += b''.join(struct.pack('<h', p) for p, _ in stops)
    body += bytes(d for _, d in stops)
    return bytes([15, len(body)]) + body


def TABS_255(positions):
    """A tab change whose length byte is 255: its counts give its length."""
    body = bytes([0]) + bytes([len(positions)])
    body += b''.join(struct.pack('<h', p) for p in positions)
    body += bytes([0] * len(positions))
    return bytes([15, 255]) + body


class Run:
    def __init__(self, text, sprms=b''):
        self.text = text.encode('cp1252') if isinstance(text, str) else text
        self.sprms = sprms


# Inline elements of a paragraph besides runs of text.

FSPEC = sprm_byte(117, 1)


class Field:
    """A field: 19, the code, 20 and the result when there is one, 21 (each mark special)."""

    def __init__(self, code, result=None, sprms=b''):
        self.code = code
        self.result = result
        self.sprms = sprms


class Note:
    """The reference mark of a footnote ('ftn'), endnote ('edn') or annotation ('atn'), with
    the note's paragraphs."""

    def __init__(self, kind, paragraphs):
        self.kind = kind
        self.paragraphs = paragraphs


class Mark:
    """Where a bookmark begins (or ends)."""

    def __init__(self, name, end=False):
        self.name = name
        self.end = end


class Blob:
    """A special character whose character properties point at bytes laid into the stream
    behind every table: a picture (char 1, its picture header and data) or a drawn object
    (char 8 and the object's bytes, with the paragraphs of its text boxes)."""

    def __init__(self, char, data, boxes=None, sprms=b''):
        self.char = char
        self.data = data
        self.boxes = boxes or []
        self.sprms = sprms


class Object:
    """An embedded object: the special character 1 naming storage _N under ObjectPool."""

    def __init__(self, number):
        self.number = number


class Para:
    def __init__(self, runs, istd=0, sprms=b'', end=b'\r', mark=b''):
        self.runs = [r if not isinstance(r, str) else Run(r) for r in runs]
        self.istd = istd
        self.sprms = sprms
        self.end = end  # b'\r', b'\x0c' for the last paragraph of a section, b'\x07' a cell
        self.mark = mark  # the character modifiers of the paragraph mark


class Style:
    def __init__(self, name, kind=1, base=4095, sti=0, pap=b'', chp=b'', next_style=0):
        self.name = name
        self.kind = kind
        self.base = base
        self.sti = sti
        self.pap = pap
        self.chp = chp
        self.next = next_style


def default_styles():
    styles = [Style('Normal', sti=0, next_style=0)]
    for level in range(1, 10):
        styles.append(Style('heading %d' % level, sti=level, base=0, next_style=0,
                            pap=sprm_word(21, 240) + SPACE_AFTER(60),
                            chp=BOLD + SIZE(32 - 2 * level)))
    styles.append(Style('Default Paragraph Font', kind=2, sti=65, base=4095, next_style=10))
    return styles


class Document:
    def __init__(self, paragraphs, styles=None, fonts=None, sections=None):
        self.paragraphs = paragraphs
        self.styles = styles if styles is not None else default_styles()
        self.fonts = fonts or [('Times New Roman', 1), ('Symbol', 5), ('Arial', 2)]
        # One modifier list per section; a section ends with the paragraph whose end is
        # b'\x0c' (the last one with the document).
        self.sections = sections or [b'']
        self.fast_saved = False
        # Stream offsets of the pieces (one a paragraph) when they are to lie elsewhere.
        self.piece_fcs = None
        # Added to the page numbers of the character bin table (pages beyond the stream).
        self.chp_page_shift = 0
        # A function of the text's end giving the character runs to write instead of the
        # text's own ([(fc_first, fc_limit, sprms)]).
        self.chp_runs_instead = None
        self.encrypted = False
        self.ident = 0xA5DC
        self.dop_length = 84
        self.ccp_text = None  # the text's length as the header gives it
        # Table lengths the header gives instead of the true ones: table name -> length.
        self.table_lengths = {}
        self.chse = 0  # 256: the text is in the Macintosh character set
        self.title = 'Generated document'
        self.author = 'make_doc'
        # The header stories in table order, each a list of paragraphs (its last one's mark
        # closes it); the sections name theirs with their header flags (sprm 153).
        self.header_stories = []
        self.facing_pages = False
        # Embedded objects: number -> {stream name: bytes} of storage ObjectPool/_number.
        self.objects = {}
        # Master-document sub-documents: (text position, file name).
        self.subdocuments = []
        # A damaged footnote text table: every second reference names the whole note story,
        # the one between them none.
        self.note_texts_repeated = False


def pad_to(buf, size):
    if len(buf) < size:
        buf.extend(b'\0' * (size - len(buf)))


def align(buf, boundary):
    pad_to(buf, (len(buf) + boundary - 1) // boundary * boundary)


def chpx_pages(runs):
    """Character property pages for runs [(fc_first, fc_limit, sprms)] in stream order."""
    pages = []
    i = 0
    while i < len(runs):
        take = []
        used = 4
        top = 511
        while i < len(runs):
            first, limit, sprms = runs[i]
            need_grpprl = (1 + len(sprms) + 1) & ~1 if sprms else 0
            if used + 4 + 1 + need_grpprl > top - 1 or len(take) >= 100:
                break
            used += 5
            top -= need_grpprl
            take.append(runs[i])
            i += 1
        page = bytearray(PAGE)
        crun = len(take)
        offsets = []
        at = 511
        for first, limit, sprms in take:
            if sprms:
                size = 1 + len(sprms)
                at -= size
                at &= ~1
                page[at] = len(sprms)
                page[at + 1:at + 1 + len(sprms)] = sprms
                offsets.append(at // 2)
            else:
                offsets.append(0)
        for k, (first, limit, sprms) in enumerate(take):
            struct.pack_into('<I', page, 4 * k, first)
        struct.pack_into('<I', page, 4 * crun, take[-1][1])
        for k, b in enumerate(offsets):
            page[4 * (crun + 1) + k] = b
        page[511] = crun
        pages.append((take[0][0], bytes(page)))
    return pages


def papx_pages(runs):
    """Paragraph property pages for runs [(fc_first, fc_limit, istd, sprms)]."""
    pages = []
    i = 0
    while i < len(runs):
        take = []
        used = 4
        top = 511
        while i < len(runs):
            first, limit, istd, sprms = runs[i]
            body = struct.pack('<H', istd) + sprms
            if len(body) & 1:
                body += b'\0'
            size = (1 + len(body) + 1) & ~1
            if used + 4 + 7 + size > top - 1 or len(take) >= 40:
                break
            used += 11
            top -= size
            take.append((first, limit, body))
            i += 1
        page = bytearray(PAGE)
        crun = len(take)
        at = 511
        offsets = []
        for first, limit, body in take:
            size = 1 + len(body)
            at -= size
            at &= ~1
            page[at] = len(body) // 2
            page[at + 1:at + 1 + len(body)] = body
            offsets.append(at // 2)
        for k, (first, limit, body) in enumerate(take):
            struct.pack_into('<I', page, 4 * k, first)
        struct.pack_into('<I', page, 4 * crun, take[-1][1])
        for k, b in enumerate(offsets):
            page[4 * (crun + 1) + 7 * k] = b
        page[511] = crun
        pages.append((take[0][0], bytes(page)))
    return pages


def style_sheet(styles):
    out = bytearray()
    stshi = struct.pack('<HHHHHHH', len(styles), 8, 1, 65, 10, 0, 0)
    out += struct.pack('<H', len(stshi)) + stshi
    for s in styles:
        if len(out) & 1:
            out += b'\0'
        if s is None:
            out += struct.pack('<H', 0)
            continue
        std = bytearray()
        groups = 2 if s.kind == 1 else 1
        std += struct.pack('<HHHH', s.sti & 0xFFF, s.kind | (s.base << 4),
                           groups | (s.next << 4), 0)
        name = s.name.encode('cp1252')
        std += bytes([len(name)]) + name + b'\0'
        if len(std) & 1:
            std += b'\0'
        if s.kind == 1:
            papx = struct.pack('<H', 0) + s.pap
            std += struct.pack('<H', len(papx)) + papx
            if len(std) & 1:
                std += b'\0'
        std += struct.pack('<H', len(s.chp)) + s.chp
        if len(std) & 1:
            std += b'\0'
        out += struct.pack('<H', len(std)) + std
    return bytes(out)


def font_table(fonts):
    """Fonts as (name, family) or (name, family, character set)."""
    out = bytearray()
    for font in fonts:
        name, family = font[0], font[1]
        charset = font[2] if len(font) > 2 else 0
        raw = name.encode('cp1252') + b'\0'
        record = bytes([(family << 4) | 4 | 2]) + struct.pack('<H', 400) + bytes([charset, 0])
        record += raw
        out += bytes([len(record)]) + record
    return struct.pack('<H', len(out) + 2) + bytes(out)


def assoc_strings(title, author):
    strings = [b'', b'', title.encode('cp1252'), b'', b'', b'', author.encode('cp1252'),
               author.encode('cp1252')]
    body = b''.join(bytes([len(s)]) + s for s in strings)
    return struct.pack('<H', len(body) + 2) + body


def packed_date(year, month, day, hour, minute, weekday):
    first = minute | hour << 6 | day << 11
    second = month | (year - 1900) << 4 | weekday << 13
    return first | second << 16


# The field types of the field table, by the code's first word (what other readers go by).
FIELD_TYPES = {'REF': 3, 'FTNREF': 5, 'SET': 6, 'IF': 7, 'INDEX': 8, 'TC': 9, 'STYLEREF': 10,
               'RD': 11, 'SEQ': 12, 'TOC': 13, 'INFO': 14, 'TITLE': 15, 'DATE': 31, 'TIME': 32,
               'PAGE': 33, 'FILENAME': 29, 'NUMPAGES': 26, 'PAGEREF': 37, 'SYMBOL': 57,
               'XE': 4, 'INCLUDETEXT': 68, 'INCLUDEPICTURE': 67, 'AUTONUMLGL': 53}


def field_type(code):
    return FIELD_TYPES.get(code.split(' ')[0].upper(), 1)


NOTE_MARKS = {'ftn': b'\x02', 'edn': b'\x02', 'atn': b'\x05'}


def sprm_fc_pic(fc):
    return bytes([68, 4]) + struct.pack('<I', fc)


class Layout:
    """The text of every story, flattened: paragraphs with their runs, and what the inline
    elements left to be written into the tables."""

    def __init__(self, blob_at):
        self.text = bytearray()
        self.paragraphs = []  # (cp_first, cp_limit, para, [(cp_first, cp_limit, sprms)])
        self.notes = {'ftn': [], 'edn': [], 'atn': []}  # (reference cp, paragraphs)
        self.marks = {}  # name -> [start cp, end cp]
        self.blobs = []  # (bytes, offset in the stream)
        self.drawn = []  # (anchor cp, offset of the object, text box paragraph lists)
        self.blob_at = blob_at  # where the next blob goes in the stream
        self.field_marks = []  # (cp, kind byte, type or flags) of the main text's fields

    def blob(self, data):
        at = self.blob_at
        self.blobs.append((data, at))
        self.blob_at += (len(data) + 1) & ~1
        return at

    def add(self, para):
        first = len(self.text)
        runs = []

        def put(data, sprms):
            runs.append((len(self.text), len(self.text) + len(data), sprms))
            self.text.extend(data)

        for r in para.runs:
            if isinstance(r, Run):
                put(r.text, r.sprms)
            elif isinstance(r, Field):
                self.field_marks.append((len(self.text), 0x13, field_type(r.code)))
                put(b'\x13', FSPEC + r.sprms)
                put(r.code.encode('cp1252'), r.sprms)
                if r.result is not None:
                    self.field_marks.append((len(self.text), 0x14, 0xFF))
                    put(b'\x14', FSPEC + r.sprms)
                    put(r.result.encode('cp1252'), r.sprms)
                self.field_marks.append((len(self.text), 0x15, 0x80))
                put(b'\x15', FSPEC + r.sprms)
            elif isinstance(r, Note):
                self.notes[r.kind].append((len(self.text), r.paragraphs))
                put(NOTE_MARKS[r.kind], FSPEC)
            elif isinstance(r, Mark):
                self.marks.setdefault(r.name, [0, 0])[1 if r.end else 0] = len(self.text)
            elif isinstance(r, Blob):
                at = self.blob(r.data)
                if r.char == 1:
                    put(b'\x01', FSPEC + sprm_fc_pic(at) + r.sprms)
                else:
                    self.drawn.append((len(self.text), at, r.boxes))
                    put(bytes([r.char]), FSPEC + r.sprms)
            elif isinstance(r, Object):
                put(b'\x01', FSPEC + sprm_fc_pic(r.number) + sprm_byte(75, 1))
        runs.append((len(self.text), len(self.text) + 1, para.mark))
        self.text += para.end
        self.paragraphs.append((first, len(self.text), para, runs))

    def story(self, paragraph_lists, prefix=None):
        """Paragraph lists one after the other, then a closing mark: the positions where each
        begins (from the story's start), the closing mark's and the story's end."""
        start = len(self.text)
        starts = []
        for paras in paragraph_lists:
            starts.append(len(self.text) - start)
            for k, para in enumerate(paras):
                if k == 0 and prefix is not None:
                    para = Para([Run(prefix, FSPEC)] + para.runs, para.istd, para.sprms,
                                para.end, para.mark)
                self.add(para)
        if paragraph_lists:
            starts.append(len(self.text) - start)
            self.add(Para([]))
        return starts + [len(self.text) - start], len(self.text) - start


def build_stream(doc, blob_base=0):
    layout = Layout(blob_base)
    for para in doc.paragraphs:
        layout.add(para)
    ccp_text = len(layout.text)
    field_marks = list(layout.field_marks)
    ftn_txt, ccp_ftn = layout.story([p for _, p in layout.notes['ftn']], b'\x02')
    hdd, ccp_hdd = layout.story(doc.header_stories)
    atn_txt, ccp_atn = layout.story([p for _, p in layout.notes['atn']], b'\x05')
    edn_txt, ccp_edn = layout.story([p for _, p in layout.notes['edn']], b'\x02')
    boxes = [box for _, _, object_boxes in layout.drawn for box in object_boxes]
    txbx, ccp_txbx = layout.story(boxes)
    if len(layout.text) > ccp_text:
        layout.add(Para([]))  # the mark behind the last story
    text = layout.text
    paragraphs = layout.paragraphs

    # Pieces: one per paragraph; a fast-saved document keeps them in another order.
    order = list(range(len(paragraphs)))
    if doc.fast_saved and len(order) > 1:
        order = order[1::2][::-1] + order[0::2]
    piece_fc = {}
    fc = FC_MIN
    for k in order:
        piece_fc[k] = fc
        fc += paragraphs[k][1] - paragraphs[k][0]
    if doc.piece_fcs:
        piece_fc = dict(enumerate(doc.piece_fcs))
    fc_mac = max(piece_fc[k] + paragraphs[k][1] - paragraphs[k][0] for k in order)

    def to_fc(k, cp):
        return piece_fc[k] + cp - paragraphs[k][0]

    chp_runs = []
    pap_runs = []
    at = FC_MIN
    for k in sorted(order, key=lambda k: piece_fc[k]):
        first, limit, para, runs = paragraphs[k]
        if to_fc(k, first) > at:
            # Bytes between pieces belong to no text; a run without properties covers them.
            chp_runs.append((at, to_fc(k, first), b''))
            pap_runs.append((at, to_fc(k, first), 0, b''))
        for a, b, sprms in runs:
            if b > a:
                chp_runs.append((to_fc(k, a), to_fc(k, b), sprms))
        pap_runs.append((to_fc(k, first), to_fc(k, limit), para.istd, para.sprms))
        at = to_fc(k, limit)

    stream = bytearray(FC_MIN)
    stored = bytearray(fc_mac - FC_MIN)
    for k in order:
        first, limit = paragraphs[k][0], paragraphs[k][1]
        at = piece_fc[k] - FC_MIN
        stored[at:at + limit - first] = text[first:limit]
    stream += stored
    align(stream, PAGE)

    def bin_table(pages, shift=0):
        first_pn = len(stream) // PAGE + shift
        fcs = []
        for fc_first, page in pages:
            fcs.append(fc_first)
            stream.extend(page)
        fcs.append(fc_mac)
        table = b''.join(struct.pack('<I', f) for f in fcs)
        table += b''.join(struct.pack('<H', first_pn + i) for i in range(len(pages)))
        return first_pn, len(pages), table

    if doc.chp_runs_instead is not None:
        chp_runs = doc.chp_runs_instead(fc_mac)
    pn_chp, count_chp, chp_table = bin_table(chpx_pages(chp_runs), doc.chp_page_shift)
    pn_pap, count_pap, pap_table = bin_table(papx_pages(pap_runs))

    tables = {}

    def put(name, data):
        if len(stream) & 1:
            stream.append(0)
        tables[name] = (len(stream), len(data))
        stream.extend(data)

    def cps(values):
        return b''.join(struct.pack('<I', v) for v in values)

    put('stsh', style_sheet(doc.styles))
    put('ffn', font_table(doc.fonts))
    put('chpx', chp_table)
    put('papx', pap_table)
    put('assoc', assoc_strings(doc.title, doc.author))

    # Sections: each ends with a paragraph ending in 12, the last with the text.
    ends = [paragraphs[k][1] for k in range(len(paragraphs))
            if paragraphs[k][1] <= ccp_text and paragraphs[k][2].end == b'\x0c']
    ends = ends[:len(doc.sections) - 1] + [ccp_text]
    sepx_at = []
    for sprms in doc.sections:
        if len(stream) & 1:
            stream.append(0)
        sepx_at.append(len(stream))
        stream.extend(struct.pack('<H', len(sprms)) + sprms)
    plcfsed = b''.join(struct.pack('<I', c) for c in [0] + ends)
    plcfsed += b''.join(struct.pack('<HIHI', 0, at, 0, 0xFFFFFFFF) for at in sepx_at)
    put('sed', plcfsed)

    # Notes: the references with a record each (2 bytes, 20 for an annotation), the texts.
    for kind, txt in (('ftn', ftn_txt), ('edn', edn_txt), ('atn', atn_txt)):
        refs = [cp for cp, _ in layout.notes[kind]]
        if not refs:
            continue
        record = 20 if kind == 'atn' else 2
        if kind == 'ftn' and doc.note_texts_repeated:
            txt = [0 if i % 2 == 0 else txt[-2] for i in range(len(refs))] + [txt[-2], txt[-1]]
        data = b''.join((struct.pack('<H', i + 1) if kind != 'atn' else
                         bytes([2]) + b'MD' + bytes(17)) for i in range(len(refs)))
        assert len(data) == record * len(refs)
        put(kind + 'ref', cps(refs + [ccp_text]) + data)
        put(kind + 'txt', cps(txt))
    if field_marks:
        put('fld', cps([cp for cp, _, _ in field_marks] + [ccp_text]) +
            b''.join(bytes([kind, value]) for _, kind, value in field_marks))
    if doc.header_stories:
        put('hdd', cps(hdd))
    if layout.marks:
        names = sorted(layout.marks)
        body = b''.join(bytes([len(n)]) + n.encode('cp1252') for n in names)
        put('bkmk', struct.pack('<H', len(body) + 2) + body)
        starts = [layout.marks[n][0] for n in names]
        put('bkf', cps(starts + [ccp_text]) +
            b''.join(struct.pack('<HH', i, 0) for i in range(len(names))))
        put('bkl', cps([layout.marks[n][1] for n in names] + [ccp_text]))
    if layout.drawn:
        put('doa', cps([cp for cp, _, _ in layout.drawn] + [ccp_text]) +
            b''.join(struct.pack('<IH', at, len(bx)) for _, at, bx in layout.drawn))
        put('txbx', cps(txbx))
    if doc.subdocuments:
        body = b''.join(bytes([len(n)]) + n.encode('cp1252') + bytes(8)
                        for _, n in doc.subdocuments)
        put('fnm', struct.pack('<H', len(body) + 2) + body)
        put('wkb', cps([cp for cp, _ in doc.subdocuments] + [ccp_text]) +
            bytes(10 * len(doc.subdocuments)))

    dop = bytearray(max(doc.dop_length, 0))
    if len(dop) >= 48:
        dop[0] = 1 if doc.facing_pages else 0
        struct.pack_into('<H', dop, 10, 720)
        struct.pack_into('<I', dop, 20, packed_date(1996, 5, 14, 9, 30, 2))
        struct.pack_into('<I', dop, 24, packed_date(1996, 5, 15, 14, 5, 3))
        struct.pack_into('<h', dop, 32, 3)
        struct.pack_into('<I', dop, 34, 12)
        struct.pack_into('<I', dop, 38, len(text.split()))
        struct.pack_into('<I', dop, 42, ccp_text)
        struct.pack_into('<h', dop, 46, 1)
    put('dop', bytes(dop))

    pieces = [0]
    pcds = b''
    for k in range(len(paragraphs)):
        pieces.append(paragraphs[k][1])
        pcds += struct.pack('<HIH', 0, piece_fc[k], 0)
    plcpcd = b''.join(struct.pack('<I', c) for c in pieces) + pcds
    put('clx', b'\x02' + struct.pack('<I', len(plcpcd)) + plcpcd)

    # The pictures and drawn objects, where the text's properties point.
    if len(stream) & 1:
        stream.append(0)
    blobs_at = len(stream)
    for data, at in layout.blobs:
        pad_to(stream, at)
        stream[at:at + len(data)] = data
        if len(stream) & 1:
            stream.append(0)

    # Readers that want the stream outside the mini-stream: past 4096 bytes.
    pad_to(stream, max(len(stream) + 16, 4608))
    align(stream, PAGE)

    fib = bytearray(682)
    flags = 0
    if doc.fast_saved:
        flags |= 0x0004 | 0x0010
    if doc.encrypted:
        flags |= 0x0100
    if layout.blobs:
        flags |= 0x0008
    struct.pack_into('<HHHHHH', fib, 0, doc.ident, 101, 0x6009, 0x0409, 0, flags)
    struct.pack_into('<H', fib, 12, 101)
    struct.pack_into('<HH', fib, 20, doc.chse, doc.chse)
    struct.pack_into('<III', fib, 24, FC_MIN, fc_mac, len(stream))
    struct.pack_into('<I', fib, 52, ccp_text if doc.ccp_text is None else doc.ccp_text)
    struct.pack_into('<IIIIIII', fib, 56, ccp_ftn, ccp_hdd, 0, ccp_atn, ccp_edn, ccp_txbx, 0)

    def pair(offset, name):
        if name in tables:
            fc, lcb = tables[name]
            struct.pack_into('<II', fib, offset, fc, doc.table_lengths.get(name, lcb))

    pair(88, 'stsh')
    pair(96, 'stsh')
    pair(104, 'ftnref')
    pair(112, 'ftntxt')
    pair(120, 'atnref')
    pair(128, 'atntxt')
    pair(136, 'sed')
    pair(176, 'hdd')
    pair(184, 'chpx')
    pair(192, 'papx')
    pair(208, 'ffn')
    pair(216, 'fld')
    pair(256, 'bkmk')
    pair(264, 'bkf')
    pair(272, 'bkl')
    struct.pack_into('<II', fib, 336, tables['dop'][0], doc.dop_length)
    pair(344, 'assoc')
    pair(352, 'clx')
    struct.pack_into('<HHHH', fib, 394, pn_chp, pn_pap, count_chp, count_pap)
    pair(402, 'doa')
    pair(466, 'ednref')
    pair(474, 'edntxt')
    pair(530, 'wkb')
    pair(546, 'txbx')
    pair(674, 'fnm')
    stream[0:682] = fib
    return bytes(stream), blobs_at


def document_stream(doc):
    """The stream, its pictures and drawn objects laid behind every table: a first build finds
    where that is (the tables do not depend on it), the second puts them there."""
    stream, blobs_at = build_stream(doc)
    stream, again = build_stream(doc, blobs_at)
    assert again == blobs_at
    return stream


def write_compound(stream, path, objects=None):
    gsf = shutil.which('gsf')
    if gsf is None:
        raise SystemExit('make_doc.py: gsf (libgsf-bin) is not installed')
    with tempfile.TemporaryDirectory() as tree:
        with open(os.path.join(tree, 'WordDocument'), 'wb') as f:
            f.write(stream)
        items = ['WordDocument']
        for number, streams in sorted((objects or {}).items()):
            folder = os.path.join(tree, 'ObjectPool', '_%d' % number)
            os.makedirs(folder, exist_ok=True)
            for name, data in streams.items():
                with open(os.path.join(folder, name), 'wb') as f:
                    f.write(data)
        if objects:
            items.append('ObjectPool')
        made = subprocess.run([gsf, 'createole', os.path.abspath(path)] + items,
                              cwd=tree, capture_output=True)
        if made.returncode != 0:
            sys.stderr.buffer.write(made.stderr)
            raise SystemExit('make_doc.py: gsf createole failed')


# --- The fixtures ---------------------------------------------------------------------------


def three_paragraphs():
    return Document([
        Para(['The first paragraph of three.']),
        Para(['The second has ', Run('one bold run', BOLD), ' in it.']),
        Para(['And the third ends the document.']),
    ])


def headings():
    styles = default_styles()
    styles[2].name = 'heading 2,h2'
    return Document([
        Para(['A Document With Headings'], istd=1),
        Para(['Some text under the first heading.']),
        Para(['The Second Level'], istd=2),
        Para(['Text under the second heading, and more of it.']),
    ], styles=styles)


def headings_sized():
    """The headings with runs that repeat their style's font, size and bold, as Word 95 writes
    them."""
    doc = headings()
    for para in doc.paragraphs:
        size = 30 if para.istd == 1 else 28 if para.istd == 2 else 20
        for run in para.runs:
            run.sprms = FONT(0) + SIZE(size) + (BOLD if para.istd else b'')
    return doc


def char_style():
    """A character style that sets no size, in paragraphs of a 12-point Normal."""
    styles = default_styles()
    styles[0].chp = SIZE(24)
    styles.append(Style('Strong', kind=2, sti=87, base=10, next_style=11, chp=BOLD))
    strong = sprm_word(80, len(styles) - 1)
    return Document([
        Para(['Plain ', Run('strong', strong), ' and plain again.']),
        Para([Run('Strong', strong)]),
        Para(['The last paragraph.']),
    ], styles=styles)


def explicit_off():
    """Runs that turn bold off: under a Normal without bold, and under a bold heading."""
    off = sprm_byte(85, 0)
    return Document([
        Para(['Plain ', Run('not bold', off), ' after.']),
        Para(['Bold ', Run('not bold', off), ' bold again'], istd=1),
    ])


def accented():
    return Document([
        Para(['Caf\u00e9 cr\u00e8me, na\u00efve fa\u00e7ade, \u00fcber Stra\u00dfe.']),
        Para(['\u201cQuoted\u201d text costs \u20ac5 \u2013 or \u00a35.']),
        Para(['Se\u00f1or \u00c5ngstr\u00f6m \u00e6\u00f8\u00e5.']),
    ])


def sections():
    landscape = sprm_byte(162, 2) + sprm_word(164, 15840) + sprm_word(165, 12240)
    return Document([
        Para(['The first section is portrait.']),
        Para(['It ends here.'], end=b'\x0c'),
        Para(['The second section is landscape.']),
        Para(['Its last paragraph.']),
    ], sections=[b'', sprm_byte(142, 2) + landscape])


def fast_saved():
    doc = Document([
        Para(['Piece one comes first in the text.']),
        Para(['Piece two, ', Run('in italics', ITALIC), ', comes second.']),
        Para(['Piece three is the third.']),
        Para(['Piece four ends the text.']),
    ])
    doc.fast_saved = True
    return doc


def columns():
    return Document([Para(['Two columns with half an inch between them.'])],
                    sections=[sprm_word(144, 1) + sprm_word(145, 720)])


def indents():
    return Document([
        Para(['A hanging paragraph: left indent half an inch, first line back a quarter.'],
             sprms=LEFT_INDENT(720) + FIRST_LINE(-360)),
    ])


def centre_then_left():
    styles = default_styles()
    styles.append(Style('Centred', sti=4094, base=0, next_style=11, pap=JUSTIFY(1)))
    return Document([
        Para(['This paragraph is centred by its style.'], istd=11),
        Para(['This one of the same style is left-aligned by its own property.'], istd=11,
             sprms=JUSTIFY(0)),
    ], styles=styles)


def superscript():
    return Document([Para(['E = mc', Run('2', SUPERSCRIPT(6)), ' is famous.'])])


def scripts():
    """Super- and subscripts with a size of their own, and text only raised and lowered."""
    sub = sprm_byte(104, 2) + sprm_word(101, -6)
    return Document([
        Para(['x', Run('2', SUPERSCRIPT(6) + SIZE(16)), ' and H', Run('2', sub + SIZE(14)),
              'O.']),
        Para(['Raised ', Run('up', sprm_word(101, 8)), ' and lowered ',
              Run('down', sprm_word(101, -4)), ' text.']),
    ])


def colour():
    return Document([Para(['Some ', Run('red', COLOUR(6)), ' text.'])])


def tab_255():
    return Document([
        Para(['Column\tafter a tab.'], sprms=TABS_255([1440, 2880]) + JUSTIFY(2)),
    ])


def indent_tabs():
    """An indented paragraph with a centred stop of its own, and a plain one with a right
    stop, under a Normal without stops."""
    return Document([
        Para(['Indented\twith a centred stop.'],
             sprms=LEFT_INDENT(720) + TAB_STOPS([(2000, 1)])),
        Para(['Plain\twith a right stop.'], sprms=TAB_STOPS([(3000, 2)])),
        Para(['The last paragraph.']),
    ])


def page_break():
    """Page breaks inside paragraphs, as Word writes them: one opens an indented paragraph,
    one stands alone before its paragraph's mark; neither ends a paragraph run."""
    return Document([
        Para(['Before the break.'], sprms=LEFT_INDENT(720)),
        Para(['\x0cAfter the break, on the second page.'], sprms=LEFT_INDENT(720)),
        Para(['\x0c']),
        Para(['The last paragraph.']),
    ])


def single_mark():
    return Document([Para([])])


def wrong_ident():
    doc = three_paragraphs()
    doc.ident = 0xA5EC
    return doc


def dop_47():
    doc = three_paragraphs()
    doc.dop_length = 47
    return doc


def dop_48():
    doc = three_paragraphs()
    doc.dop_length = 48
    return doc


def encrypted():
    doc = three_paragraphs()
    doc.encrypted = True
    return doc


def big(megabytes):
    words = ('lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod '
             'tempor incididunt ut labore et dolore magna aliqua').split()
    paragraphs = []
    size = 0
    n = 0
    target = int(megabytes * 1024 * 1024)
    while size < target:
        body = ' '.join(words[(n + i) % len(words)] for i in range(40))
        runs = [body[:60], Run(body[60:80], BOLD if n % 3 == 0 else ITALIC), body[80:]]
        paragraphs.append(Para(['%d. ' % n] + runs, istd=1 if n % 50 == 0 else 0))
        size += len(body) + 8
        n += 1
    return Document(paragraphs)


def dense(megabytes):
    """Runs of about 20 characters that change between bold, italic, a size and plain,
    paragraphs of about 300 characters, and a table of two rows of three cells after every
    20 paragraphs."""
    words = ('lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod '
             'tempor incididunt ut labore et dolore magna aliqua').split()
    looks = [b'', BOLD, ITALIC, SIZE(28), BOLD + ITALIC]
    paragraphs = []
    size = 0
    n = 0
    target = int(megabytes * 1024 * 1024)
    while size < target:
        body = ' '.join(words[(n + i) % len(words)] for i in range(48))[:300]
        runs = ['%d. ' % n] + [Run(body[i:i + 20], looks[(n + i // 20) % len(looks)])
                               for i in range(0, len(body), 20)]
        paragraphs.append(Para(runs, istd=1 if n % 50 == 0 else 0))
        size += len(body) + 8
        n += 1
        if n % 20 == 0:
            for r in range(2):
                paragraphs += table_row(['cell %d.%d.%d' % (n, r, c) for c in range(3)],
                                        [0, 2000, 4000, 6000])
                size += 40
    return Document(paragraphs)


def pieces(count):
    """A fast-saved document of count pieces: one paragraph each, every other one with an
    italic run, laid into the stream out of their order."""
    doc = Document([Para(['Piece %d of the text, ' % k, Run('some italics', ITALIC)
                          if k % 2 else 'plain words', ' and its end.'])
                    for k in range(count)])
    doc.fast_saved = True
    return doc


def two_pieces():
    """Text positions 0-99 at stream offset 2048, 100-149 at 1000."""
    doc = Document([Para(['a' * 99]), Para(['b' * 49])])
    doc.fast_saved = True
    doc.piece_fcs = [2048, 1000]
    return doc


def bad_modifier():
    """A paragraph modifier no Word 6 applier takes (opcode 1), in the third paragraph."""
    doc = three_paragraphs()
    doc.paragraphs[2].sprms = bytes([1, 0])
    return doc


def section_table_huge():
    """The header gives the section table a length of almost 4 GB."""
    doc = three_paragraphs()
    doc.table_lengths = {'sed': 0xFFFFFFF0}
    return doc


def runs_out_of_order():
    """A long text no character run covers, behind a character property table of 18,000 runs
    in falling order beyond the text's end (a damaged table)."""
    doc = Document([Para(['A long text, no run of which covers it. ' * 500])])
    doc.chp_runs_instead = lambda fc_mac: [(fc_mac + 2 * k + 100, fc_mac + 2 * k + 101, b'')
                                           for k in reversed(range(18000))]
    return doc


def page_beyond():
    doc = three_paragraphs()
    doc.chp_page_shift = 4000
    return doc


def long_section_modifiers():
    """A section whose modifier list is longer than 255 bytes: landscape comes last."""
    filler = sprm_byte(131, 0) * 140
    landscape = sprm_byte(162, 2) + sprm_word(164, 15840) + sprm_word(165, 12240)
    return Document([Para(['A landscape page.'])], sections=[filler + landscape])


def outline_columns():
    """A section of two columns on a landscape page with outline numbering: its modifier list
    is longer than 255 bytes."""
    levels = b''
    text = b''
    for level, nfc in enumerate([0, 1, 3, 2, 4, 0, 4, 2, 0]):
        anlv = bytearray(16)
        anlv[0] = nfc
        anlv[2] = 1
        struct.pack_into('<hhHhh', anlv, 6, 1, 24, 1, 360 * level, 0)
        levels += bytes(anlv)
        text += b'.'
    olst = levels + bytes(4) + text.ljust(64, b'\0')
    section = (sprm_word(144, 1) + sprm_word(145, 708) + bytes([133, len(olst)]) + olst +
               sprm_byte(162, 2) + sprm_word(164, 16838) + sprm_word(165, 11906) +
               sprm_word(166, 1134) + sprm_word(167, 1134) + sprm_word(168, 1418) +
               sprm_word(169, 1418) + sprm_word(156, 708) + sprm_word(157, 708) +
               sprm_byte(158, 1) + sprm_byte(143, 0) + sprm_word(161, 1) + sprm_byte(147, 0) +
               sprm_byte(150, 0))
    assert len(section) > 255
    return Document([
        Para(['Two columns on a landscape page, with outline numbering.']),
        Para(['A second paragraph of the section.']),
    ], sections=[section])


def attributes():
    """One run for every character attribute."""
    runs = [
        ('bold', BOLD), ('italic', ITALIC), ('strike', sprm_byte(87, 1)),
        ('outline', sprm_byte(88, 1)), ('shadow', sprm_byte(89, 1)),
        ('smallcaps', sprm_byte(90, 1)), ('caps', sprm_byte(91, 1)),
        ('hidden', sprm_byte(92, 1)), ('underline', sprm_byte(94, 1)),
        ('double', sprm_byte(94, 3)), ('spaced', sprm_word(96, 40)),
        ('condensed', sprm_word(96, -30)), ('sub', sprm_byte(104, 2) + sprm_word(101, -6)),
        ('deleted', sprm_byte(65, 1)), ('inserted', sprm_byte(66, 1)),
        ('arial', FONT(2)), ('large', SIZE(36)), ('german', sprm_word(97, 1031)),
    ]
    paragraph = []
    for text, sprms in runs:
        paragraph += [Run(text, sprms), ' ']
    return Document([Para(paragraph), Para(['plain again'])])


def paragraph_codes():
    border = struct.pack('<H', 2 | 1 << 3 | 6 << 6)
    return Document([
        Para(['Justified, kept together, kept with the next.'],
             sprms=JUSTIFY(3) + sprm_byte(7, 1) + sprm_byte(8, 1)),
        Para(['Spaced 240 before and 120 after, one and a half lines.'],
             sprms=sprm_word(21, 240) + SPACE_AFTER(120) + sprm_word(20, 360) + b'\1\0'),
        Para(['Bordered above and shaded.'],
             sprms=bytes([38]) + border + sprm_word(47, 3 << 10 | 4 << 5)),
        Para(['No widow control, a right indent.'], sprms=sprm_byte(51, 0) + sprm_word(16, 1440)),
    ])


def specials():
    """Special characters: dates and times, hyphens, a hard space, a symbol."""
    return Document([
        Para(['Date ', Run(bytes([29]), sprm_byte(117, 1)), ' time ',
              Run(bytes([28]), sprm_byte(117, 1))]),
        Para([Run(b'non\x1ebreaking soft\x1fhyphen hard\xa0space')]),
        Para(['Symbol ', Run(b'(', bytes([74, 3]) + struct.pack('<h', 1) + bytes([0xB7])),
              ' line ', Run(b'(', bytes([74, 3]) + struct.pack('<h', 3) + bytes([0xC4]))]),
        Para(['Column\x0ebreak']),
    ], fonts=[('Times New Roman', 1), ('Symbol', 5), ('Arial', 2), ('MS LineDraw', 3)])


def mac_text():
    doc = Document([Para([Run(b'Caf\x8e cr\x8fme')])])
    doc.chse = 256
    return doc


def hidden_paragraph():
    return Document([
        Para(['Visible before.']),
        Para([Run('A hidden paragraph.', sprm_byte(92, 1))], mark=sprm_byte(92, 1)),
        Para(['Visible after.']),
    ])


def hidden_last_mark():
    """The main text ends with an empty paragraph whose mark alone is hidden."""
    return Document([Para(['Visible before.']), Para([], mark=sprm_byte(92, 1))])


# --- Tables, frames, notes, headers, fields, bookmarks, numbering, pictures -----------------

IN_TABLE = sprm_byte(24, 1)


def row_end(boundaries, merged=None, jc=None):
    """The row-end mark of a table row: its cell boundaries and, per cell, 1 for the first of
    merged cells and 2 for a merged one behind it."""
    n = len(boundaries) - 1
    data = bytes([n]) + b''.join(struct.pack('<h', b) for b in boundaries)
    for i in range(n):
        data += struct.pack('<H', merged[i] if merged else 0) + bytes(8)
    sprms = IN_TABLE + sprm_byte(25, 1) + bytes([190]) + struct.pack('<H', len(data) + 1) + data
    if jc is not None:
        sprms += sprm_word(182, jc)
    return Para([], sprms=sprms, end=b'\x07')


def table_row(texts, boundaries, merged=None, jc=None):
    return [Para([t], sprms=IN_TABLE, end=b'\x07') for t in texts] + \
        [row_end(boundaries, merged, jc)]


def tables_equal():
    rows = table_row(['One', 'Two'], [0, 2000, 4000]) + table_row(['Three', 'Four'],
                                                                  [0, 2000, 4000])
    return Document([Para(['Before the table.'])] + rows + [Para(['After the table.'])])


def table_split():
    rows = table_row(['Wide cell'], [0, 4000]) + table_row(['Left', 'Right'], [0, 2000, 4000])
    return Document([Para(['A split cell below.'])] + rows + [Para(['After it.'])])


def table_shaded():
    """Cells shaded by colour (a clear pattern on a background) and by a solid pattern."""
    shadings = struct.pack('<HHH', 7 << 5, 1 << 10 | 6, 0)
    shade = bytes([191, len(shadings)]) + shadings
    rows = table_row(['Yellow', 'Red', 'Plain'], [0, 1500, 3000, 4500])
    rows[-1].sprms += shade
    rows += table_row(['Not', 'shaded', 'below'], [0, 1500, 3000, 4500])
    return Document([Para(['Shaded cells below.'])] + rows + [Para(['After them.'])])


def table_merged():
    rows = table_row(['Merged pair', '', 'Third'], [0, 1500, 3000, 4500], merged=[1, 2, 0])
    return Document([Para(['Merged cells below.'])] + rows + [Para(['After them.'])])


def table_101():
    rows = []
    for i in range(101):
        rows += table_row(['Row %d' % (i + 1), 'Value %d' % (i + 1)], [0, 2000, 4000])
    return Document([Para(['A long table.'])] + rows + [Para(['Its end.'])])


def frame():
    pc = bytes([29, 1 << 4 | 1 << 6])
    return Document([
        Para(['In the text.']),
        Para(['A positioned paragraph.'],
             sprms=sprm_word(26, 1440) + sprm_word(27, 720) + sprm_word(28, 3000) + pc),
        Para(['The text goes on.']),
    ])


def notes():
    return Document([
        Para(['Text with a note', Note('ftn', [Para(['The first note.'])]),
              ' and a second', Note('ftn', [Para(['The second note.'])]), '.']),
        Para(['An endnote here', Note('edn', [Para(['The endnote.'])]), '.']),
    ])


def footnotes_256():
    runs = []
    for i in range(256):
        runs += ['w%d' % i, Note('ftn', [Para(['Note %d.' % (i + 1)])]), ' ']
    return Document([Para(runs)])


def notes_repeated():
    """600 footnotes, the first one 40,000 characters long, and a note text table that names
    the whole note story for every second one."""
    runs = []
    for i in range(600):
        text = 'Words of a long note. ' * 1800 if i == 0 else 'n'
        runs += ['w%d' % i, Note('ftn', [Para([text])]), ' ']
    doc = Document([Para(runs)])
    doc.note_texts_repeated = True
    return doc


def annotation():
    return Document([
        Para(['Commented', Note('atn', [Para(['A remark on it.'])]), ' text.']),
        Para(['The remark ends here.']),
    ])


def header_flags(flags):
    return sprm_byte(153, flags)


def headers():
    doc = Document([
        Para(['The first section.'], end=b'\x0c'),
        Para(['The second section has its own footer only.']),
    ], sections=[header_flags(0x02 | 0x08), sprm_byte(142, 2) + header_flags(0x08)])
    doc.header_stories = [[Para(['Odd header one'])], [Para(['Odd footer one'])],
                          [Para(['Odd footer two'])]]
    return doc


def fields():
    return Document([
        Para(['Page ', Field('PAGE', '1'), ' of ', Field('NUMPAGES', '2'), '.']),
        Para(['See page ', Field(r'PAGEREF Bkm1 \h', '3'), ' for the mark.']),
        Para(['Marked', Mark('Bkm1'), ' here', Mark('Bkm1', end=True), '.']),
        Para(['Index', Field('XE "Main:Sub"'), ' entry.']),
        Para(['Contents', Field(r'TC "Entry" \l 2'), ' entry.']),
        Para(['A symbol ', Field(r'SYMBOL 183 \f "Symbol" \s 10'), '.']),
        Para(['German ', Field(r'SONDZEICHEN 183 \f "Symbol" \s 10'), '.']),
        Para(['Dated ', Field(r'DATE \@ "dddd, MMMM d, yyyy"', 'Tuesday, May 14, 1996'), '.']),
        Para(['File ', Field('FILENAME', 'fields.doc'), '.']),
    ])


def autonum():
    return Document([
        Para([Field('AUTONUMLGL'), ' One'], istd=1),
        Para([Field('AUTONUMLGL'), ' One one'], istd=2),
        Para([Field('AUTONUMLGL'), ' One two'], istd=2),
        Para([Field('AUTONUMLGL'), ' Two'], istd=1),
    ])


def bookmarks():
    return Document([Para(['0123456789', Mark('Bkm1'), 'ABCDE', Mark('Bkm1', end=True),
                           'FGHIJ'])])


def bookmark_unnamed():
    """A bookmark whose name is empty: a length byte of 0 in the name table."""
    return Document([Para(['Before', Mark(''), 'inside', Mark('', end=True), 'after'])])


def anld(nfc=0, before=b'', after=b'.', start=1):
    d = bytearray(52)
    d[0] = nfc
    d[1] = len(before)
    d[2] = len(after)
    struct.pack_into('<H', d, 10, start)
    text = before + after
    d[20:20 + len(text)] = text
    return bytes([12, 52]) + bytes(d)


def numbering():
    numbered = anld() + sprm_byte(13, 10)
    return Document([
        Para(['First item.'], sprms=numbered),
        Para(['Second item.'], sprms=numbered),
        Para(['Third item.'], sprms=numbered),
        Para(['Not numbered.']),
        Para(['A new first item.'], sprms=numbered),
    ])


def metafile():
    """A small Windows metafile: its header, a window extent and the end record."""
    records = struct.pack('<IHhh', 5, 0x020C, 1440, 2880) + struct.pack('<IH', 3, 0)
    words = 9 + len(records) // 2
    return struct.pack('<HHHIHIH', 1, 9, 0x300, words, 0, 5, 0) + records


def picture_header(data, mm, goal=(2880, 1440), scale=(0, 0)):
    header = bytearray(58)
    struct.pack_into('<IH', header, 0, 58 + len(data), 58)
    struct.pack_into('<hhhh', header, 6, mm, goal[0], goal[1], 0)
    struct.pack_into('<hhHH', header, 28, goal[0], goal[1], scale[0], scale[1])
    return bytes(header) + data


def macintosh_picture():
    """A version 2 Macintosh picture: size, frame, version opcode, header, end."""
    body = struct.pack('>hhhh', 0, 0, 72, 144) + bytes([0x00, 0x11, 0x02, 0xFF, 0x0C, 0x00])
    body += bytes(24) + struct.pack('>H', 0x00FF)
    return struct.pack('>H', 2 + len(body)) + body


def pictures():
    return Document([
        Para(['A metafile: ', Blob(1, picture_header(metafile(), 1, scale=(500, 0))), '.']),
        Para(['A picture of another kind: ', Blob(1, picture_header(metafile(), 99)), '.']),
        Para(['A Macintosh picture: ',
              Blob(1, picture_header(bytes(512) + macintosh_picture(), 8)), '.']),
        Para(['A linked file: ', Blob(1, picture_header(b'C:\\PICS\\LINKED.BMP', 98)), '.']),
        Para(['The last paragraph.']),
    ])


def picture_scaled():
    """A metafile shown at 65.5 percent of a 700-twip goal size: 458.5 twips a side."""
    return Document([
        Para(['Scaled: ', Blob(1, picture_header(metafile(), 1, goal=(700, 700),
                                                 scale=(655, 655))), '.']),
    ])


def objects():
    pic = bytearray(52)
    struct.pack_into('<ii', pic, 20, 2880, 1440)
    struct.pack_into('<ii', pic, 44, 500, 1000)
    doc = Document([
        Para(['An object: ', Object(12), '.']),
        Para(['One without its storage: ', Object(13), '.']),
        Para(['The last paragraph.']),
    ])
    doc.objects = {12: {'\x03PIC': bytes(pic), '\x03META': bytes(8) + metafile(),
                        '\x01CompObj': bytes(16)}}
    return doc


def include_outside():
    return Document([
        Para(['Picture ', Field('INCLUDEPICTURE /etc/passwd', 'shown picture'), '.']),
        Para(['Picture ', Field('INCLUDEPICTURE ../outside.txt', 'shown too'), '.']),
        Para(['Text ', Field('INCLUDETEXT /etc/passwd', 'the text Word showed'), '.']),
        Para(['Text ', Field('INCLUDETEXT ../outside.txt', 'shown as well'), '.']),
    ])


def structure():
    rows = table_row(['Cell one', 'Cell two'], [0, 3000, 6000])
    doc = Document([
        Para(['Page ', Field('PAGE', '1'), ' with a note', Note('ftn', [Para(['Note text.'])]),
              '.']),
    ] + rows + [
        Para(['See ', Field(r'PAGEREF Target \h', '1'), ' for the ', Mark('Target'), 'target',
              Mark('Target', end=True), '.']),
    ], sections=[header_flags(0x02)])
    doc.header_stories = [[Para(['The header text'])]]
    return doc


def charsets():
    fonts = [('Times New Roman', 1), ('Symbol', 5), ('Arial', 2), ('Arial CE', 2, 238),
             ('Arial Cyr', 2, 204)]
    return Document([
        Para(['Czech: ', Run('P\u0159\u00edli\u0161 \u017elu\u0165ou\u010dk\u00fd k\u016f\u0148'
                             .encode('cp1250'), FONT(3)), '.']),
        Para(['Russian: ', Run('\u041f\u0440\u0438\u0432\u0435\u0442 \u00ab\u043c\u0438\u0440\u00bb'
                               .encode('cp1251'), FONT(4)), '.']),
        Para(['Western: caf\u00e9.']),
    ], fonts=fonts)


def drawn_object():
    """A drawn object with two text boxes: its head, its first record (position and size),
    a text box record with its margin and a callout."""
    first = struct.pack('<HHhhhh', 1, 12, 100, 200, 2000, 1000)
    box = struct.pack('<HHhhhh', 1026, 40, 10, 20, 800, 400) + bytes(26) + struct.pack('<H', 30)
    callout = struct.pack('<HHhhhh', 2055, 12, 900, 20, 600, 300)
    records = first + box + callout
    head = struct.pack('<HHBBI', 0, 10 + len(records), 0, 1, 0)
    return Document([
        Para(['Anchored here: ', Blob(8, head + records,
                                      boxes=[[Para(['Box one'])], [Para(['Box two'])]]), '.']),
        Para(['The last paragraph.']),
    ])


def drawn_object_styled():
    """The drawn object of drawn_object in a paragraph of a justified style: its boxes' text
    is left-aligned, the text after it is the style's again."""
    doc = drawn_object()
    doc.styles = default_styles() + [Style('Body', sti=4094, base=0, next_style=11,
                                           pap=JUSTIFY(3))]
    for para in doc.paragraphs:
        para.istd = 11
    return doc


def master():
    doc = Document([Para(['A master document.']), Para(['Its second part.'])])
    doc.subdocuments = [(19, 'chapter1.doc'), (36, '/etc/passwd')]
    return doc


def widow_last_field():
    """Paragraphs with widow control of their own, the last ending in a field whose result
    the reader converts (the file it names is not there)."""
    widow = sprm_byte(51, 1)
    return Document([
        Para(['First.'], sprms=widow),
        Para(['Last ', Field('INCLUDETEXT "missing.doc"', 'kept result')], sprms=widow),
    ])


def style_no_widow():
    """A style that switches widow control off: its paragraphs without a widow control of
    their own have none, one of them turns it on, and Normal ones keep Word's default."""
    styles = default_styles()
    styles.append(Style('Loose', sti=4094, base=0, next_style=11, pap=sprm_byte(51, 0)))
    return Document([
        Para(['Loose by its style.'], istd=11),
        Para(['Loose style, widow control of its own.'], istd=11, sprms=sprm_byte(51, 1)),
        Para(['Normal again.']),
    ], styles=styles)


def table_justified():
    """Justified text, then a table whose cells are justified too: nothing in the cells
    changes the alignment from the paragraph before."""
    justified = JUSTIFY(3)
    cells = [Para([t], sprms=IN_TABLE + justified, end=b'\x07') for t in ['Left cell', 'Right cell']]
    return Document([Para(['Before the table.'], sprms=justified)] + cells +
                    [row_end([0, 3000, 6000])] + [Para(['After the table.'], sprms=justified)])


def header_empty_first():
    """A header whose first paragraph is empty, behind a main text whose last mark is bold."""
    doc = Document([Para(['Bold to the end.'], mark=BOLD)], sections=[header_flags(0x02)])
    doc.header_stories = [[Para([]), Para(['Header text'])]]
    return doc


def table_cell_tabs():
    """A row whose cells have tab stops of their own (its row end none), then a row whose
    cells have none."""
    tabs = TABS([1000, 2000])
    first = [Para([t], sprms=IN_TABLE + tabs, end=b'\x07') for t in ['A\tone', 'B\ttwo']]
    rows = first + [row_end([0, 3000, 6000])] + table_row(['C', 'D'], [0, 3000, 6000])
    return Document([Para(['Before.'])] + rows + [Para(['After.'])])


FIXTURES = {
    'tables_equal': tables_equal,
    'table_split': table_split,
    'table_merged': table_merged,
    'table_shaded': table_shaded,
    'table_101': table_101,
    'frame': frame,
    'notes': notes,
    'footnotes_256': footnotes_256,
    'notes_repeated': notes_repeated,
    'annotation': annotation,
    'headers': headers,
    'fields': fields,
    'autonum': autonum,
    'bookmarks': bookmarks,
    'bookmark_unnamed': bookmark_unnamed,
    'numbering': numbering,
    'pictures': pictures,
    'picture_scaled': picture_scaled,
    'objects': objects,
    'include_outside': include_outside,
    'structure': structure,
    'charsets': charsets,
    'drawn_object': drawn_object,
    'master': master,
    'widow_last_field': widow_last_field,
    'header_empty_first': header_empty_first,
    'style_no_widow': style_no_widow,
    'runs_out_of_order': runs_out_of_order,
    'drawn_object_styled': drawn_object_styled,
    'table_justified': table_justified,
    'table_cell_tabs': table_cell_tabs,
    'attributes': attributes,
    'paragraph_codes': paragraph_codes,
    'specials': specials,
    'mac_text': mac_text,
    'hidden_paragraph': hidden_paragraph,
    'hidden_last_mark': hidden_last_mark,
    'section_table_huge': section_table_huge,
    'two_pieces': two_pieces,
    'bad_modifier': bad_modifier,
    'page_beyond': page_beyond,
    'long_section_modifiers': long_section_modifiers,
    'outline_columns': outline_columns,
    'three_paragraphs': three_paragraphs,
    'headings': headings,
    'headings_sized': headings_sized,
    'char_style': char_style,
    'explicit_off': explicit_off,
    'accented': accented,
    'sections': sections,
    'fast_saved': fast_saved,
    'columns': columns,
    'indents': indents,
    'centre_then_left': centre_then_left,
    'superscript': superscript,
    'scripts': scripts,
    'colour': colour,
    'tab_255': tab_255,
    'page_break': page_break,
    'indent_tabs': indent_tabs,
    'single_mark': single_mark,
    'wrong_ident': wrong_ident,
    'dop_47': dop_47,
    'dop_48': dop_48,
    'encrypted': encrypted,
}


def main(argv):
    if len(argv) == 2 and argv[1] == '--list':
        print('\n'.join(FIXTURES))
        return 0
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 64
    out = argv[1]
    for name in argv[2:]:
        if name.startswith('big:'):
            doc = big(float(name[4:]))
            name = 'big'
        elif name.startswith('dense:'):
            doc = dense(float(name[6:]))
            name = 'dense'
        elif name.startswith('pieces:'):
            doc = pieces(int(name[7:]))
            name = 'pieces'
        elif name in FIXTURES:
            doc = FIXTURES[name]()
        else:
            sys.stderr.write('make_doc.py: no fixture %s\n' % name)
            return 64
        write_compound(document_stream(doc), os.path.join(out, name + '.doc'), doc.objects)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
