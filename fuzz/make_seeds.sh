#!/usr/bin/env bash
# Seed corpora for the fuzz targets, made outside the tree.
#
#   rtf_reader/  small RTF documents made here, one per feature the reader knows (pictures in
#                every format, hexadecimal and \bin data, embedded and linked objects among
#                them), the RTF literals of the reader's and writer's tests, and copies of the
#                sample RTF files of ../shared/corpus when that directory is there;
#   rtf_writer/  the intermediate streams PVX19F makes of those documents (with the object
#                modes too), each behind the target's leading option byte;
#   records/     the same streams as they are;
#   w6_writer/   the same streams again, behind the option byte that takes them as they are
#                (0x02, and 0x03 for the Macintosh variant of every other one);
#   ole/         OLE 1.0 objects and picture files in binary;
#   cfb/         compound files: those of ../shared/corpus up to 64 KB, and small ones made
#                here by cfbwrite and (when it is installed) gsf.
#   tarnly_reader/ the generated Tarnly Pro documents of bin/tnyfixtures, and their streams
#                through PVX33F added to records/.
#   wp6_reader/  WordPerfect 6 documents made here, the corpus's and those PVX48T writes of the
#                streams of records/, each as the target takes it: the document-area offset,
#                then the file from its index area on.
#   spell_dict/  main dictionaries compiled by vlspell-mkdict from small word lists (when the
#                build has it), in the general, Czech and Russian codes;
#   spell_userdict/ a few command sequences.
#   spell_verify/ token sequences for every language: short and empty tokens, tokens over 64
#                bytes, ligature and ß runs, apostrophes, hyphens, periods, soft hyphens.
#   w6_reader/   "WordDocument" streams: of the documents tests/word6/make_doc.py generates
#                (gsf needed), of the corpus's Word documents up to 64 KB and of those PVX49T
#                writes of the streams in records/;
#   w6_sprm/     groups of property modifiers, each behind the target's leading byte.
#   w6_readback/ intermediate streams of the Word documents (generated, the corpus's, and
#                those PVX49T writes of the streams in records/) and of records/, each behind
#                the target's option byte and a program of reads.
#   skdr/        run requests and results of the agent scheduler, framed as the target reads
#                them.
#   skdr_events/ console lines, agent-document messages, new-mail and document-update events
#                and formula calls of the scheduler, framed as the target reads them.
#   excel/       the workbooks of ../shared/corpus up to 64 KB, and the "Book" stream of each
#                compound one as a plain BIFF5 stream.
#   excel_formula/ BIFF5 token strings (references, areas, functions, IF, CHOOSE, names,
#                constants), each behind the target's pick byte and name length;
#   excel_format/ (value, pick, number format) triples of the common formats.
#   sap_datagram/ SAP queries (general and nearest, all types and one, cut short, longer),
#                each behind the target's leading stop byte;
#   sap_request/ request blocks: advertise, withdraw, debug on and off, a 48-character name.
#   tarnly_writer/ the streams of rtf_writer/ and those of the Tarnly Pro documents, each
#                behind the target's leading option byte.
#   wp6_packets/ the packets of every document of wp6_reader/, and the first 4 KB of its document
#                area, as the target takes them (16 packets a seed).
#   wp6_writer/  the same streams as records/, behind the same option byte, and the streams
#                PVX48F makes of the WordPerfect documents (headers, notes, tables, styles,
#                outlines, marks, merge codes) with a few that end parts twice or never.
#   vlirtf/      the documents of rtf_reader/, and mail bodies as mail programs write them:
#                attributes across paragraphs, line breaks and tabs, headers, footers and notes
#                beside the body, code-page and Unicode characters, a body cut short.
#   mapi_rtf/    compressed RTF values: stored ("MELA"), literals only, and with references.
#   mapi_submit/ messages as the send-path target reads them: property counts, tag and type
#                picks and value bytes, recipient rows.
#   xpc_session/ session messages of the X.PC link as the target takes them: receive buffers
#                and data frames on a channel, with product-mode headers (length, type) whole,
#                split over frames, longer than the buffer and lying;
#   xpc_name/    name messages of the name circuit: identities of every version, hellos with a
#                service mask, names, goodbye and type 2, completed listens, calls and sends;
#   xpc_ncc/     network control blocks (function 21): access, hang-up, dial and mode commands
#                with their call ids, capacities and data lengths;
#   xpc_params/  port parameters of function 12: the parameter count, the payload size pick and
#                the texts (modem files and connect scripts, plain, climbing, absolute, missing);
#   xpc_dial/    dial requests (functions 1, 11 and 13): numbers with and without what a modem
#                does not dial, remote names with and without an end, times and a call script.
#
# usage: fuzz/make_seeds.sh BUILD_DIR OUT_DIR
#   BUILD_DIR holds bin/pvxhost and PVX19F (a normal build, or the fuzz build).
# Then, for example, from the fuzz build:
#   bin/rtf_reader_fuzz -dict=fuzz/rtf_reader.dict -max_len=16384 -timeout=10 OUT_DIR/rtf_reader
#   bin/rtf_writer_fuzz -dict=fuzz/rtf_writer.dict -max_len=16384 -timeout=10 OUT_DIR/rtf_writer
#   bin/records_fuzz -dict=fuzz/records.dict -max_len=4096 -timeout=10 OUT_DIR/records
#   bin/ole_fuzz -max_len=4096 -timeout=10 OUT_DIR/ole
#   bin/cfb_fuzz -max_len=65536 -timeout=10 OUT_DIR/cfb
#   bin/w6_writer_fuzz -dict=fuzz/w6_writer.dict -max_len=16384 -timeout=10 OUT_DIR/w6_writer
#   bin/tarnly_reader_fuzz -dict=fuzz/tarnly_reader.dict -max_len=16384 -timeout=10 \
#       OUT_DIR/tarnly_reader
#   bin/wp6_reader_fuzz -dict=fuzz/wp6_reader.dict -max_len=16384 -timeout=10 OUT_DIR/wp6_reader
#   bin/wp6_packets_fuzz -dict=fuzz/wp6_reader.dict -max_len=16384 -timeout=10 OUT_DIR/wp6_packets
#   bin/spell_dict_fuzz -max_len=32768 -timeout=10 OUT_DIR/spell_dict
#   bin/spell_userdict_fuzz -max_len=4096 -timeout=10 OUT_DIR/spell_userdict
#   bin/spell_verify_fuzz -max_len=2048 -timeout=10 OUT_DIR/spell_verify
#   bin/w6_reader_fuzz -max_len=65536 -timeout=10 OUT_DIR/w6_reader
#   bin/w6_sprm_fuzz -max_len=1024 -timeout=10 OUT_DIR/w6_sprm
#   bin/w6_readback_fuzz -dict=fuzz/w6_readback.dict -max_len=8192 -timeout=10 OUT_DIR/w6_readback
#   bin/skdr_fuzz -max_len=4096 -timeout=10 OUT_DIR/skdr
#   bin/skdr_events_fuzz -max_len=4096 -timeout=10 OUT_DIR/skdr_events
#   bin/excel_fuzz -max_len=65536 -timeout=10 OUT_DIR/excel
#   bin/mapi_rtf_fuzz -max_len=65536 -timeout=10 OUT_DIR/mapi_rtf
#   bin/mapi_submit_fuzz -max_len=4096 -timeout=20 OUT_DIR/mapi_submit
#   bin/excel_formula_fuzz -max_len=2048 -timeout=10 OUT_DIR/excel_formula
#   bin/excel_format_fuzz -max_len=300 -timeout=10 OUT_DIR/excel_format
#   bin/sap_datagram_fuzz -max_len=600 -timeout=10 OUT_DIR/sap_datagram
#   bin/sap_request_fuzz -max_len=1800 -timeout=10 OUT_DIR/sap_request
#   bin/tarnly_writer_fuzz -dict=fuzz/tarnly_writer.dict -max_len=16384 -timeout=10 \
#       OUT_DIR/tarnly_writer
#   bin/wp6_writer_fuzz -dict=fuzz/tarnly_writer.dict -max_len=16384 -timeout=10 OUT_DIR/wp6_writer
#   bin/vlirtf_fuzz -dict=fuzz/rtf_reader.dict -max_len=16384 -timeout=10 OUT_DIR/vlirtf
#   bin/xpc_session_fuzz -max_len=4096 -timeout=10 OUT_DIR/xpc_session
#   bin/xpc_name_fuzz -dict=fuzz/xpc.dict -max_len=4096 -timeout=10 OUT_DIR/xpc_name
#   bin/xpc_ncc_fuzz -max_len=4096 -timeout=10 OUT_DIR/xpc_ncc
#   bin/xpc_params_fuzz -dict=fuzz/xpc.dict -max_len=1024 -timeout=10 OUT_DIR/xpc_params
#   bin/xpc_dial_fuzz -dict=fuzz/xpc.dict -max_len=1024 -timeout=10 OUT_DIR/xpc_dial
set -euo pipefail

[ $# -eq 2 ] || { echo "usage: $0 BUILD_DIR OUT_DIR" >&2; exit 1; }
build="$1"
out="$2"
here="$(cd "$(dirname "$0")" && pwd)"
pvxhost="$build/bin/pvxhost"
[ -x "$pvxhost" ] || { echo "no $pvxhost: build first" >&2; exit 1; }
mkdir -p "$out/rtf_reader" "$out/rtf_writer" "$out/records" "$out/ole" "$out/cfb" "$out/tarnly_reader" "$out/wp6_reader" "$out/w6_reader" "$out/w6_sprm" "$out/excel" "$out/sap_datagram" "$out/sap_request" "$out/tarnly_writer" "$out/excel_formula" "$out/excel_format" \
    "$out/w6_writer" "$out/wp6_writer" "$out/wp6_packets" "$out/vlirtf"

python3 - "$out" "$here/.." <<'PY'
import ast, glob, hashlib, os, re, struct, sys, zlib

out, tree = sys.argv[1], sys.argv[2]

def le16(v): return struct.pack('<H', v & 0xFFFF)
def le32(v): return struct.pack('<I', v & 0xFFFFFFFF)

def meta_record(function, params):
    return le32(3 + len(params)) + le16(function) + b''.join(le16(p) for p in params)

def wmf():  # a 200 x 100 window with a red rectangle
    body = meta_record(0x020B, [0, 0]) + meta_record(0x020C, [100, 200])
    body += le32(7) + le16(0x02FC) + le16(0) + le32(0xFF) + le16(0)
    body += meta_record(0x012D, [0]) + meta_record(0x041B, [90, 190, 10, 10])
    body += meta_record(0, [])
    return (le16(1) + le16(9) + le16(0x300) + le32((18 + len(body)) // 2) + le16(1) + le32(7)
            + le16(0) + body)

def png():  # 4 x 4 blue
    raw = b''.join(b'\0' + b'\0\0\xff' * 4 for _ in range(4))
    def chunk(kind, data):
        return (struct.pack('>I', len(data)) + kind + data
                + struct.pack('>I', zlib.crc32(kind + data)))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>II', 4, 4) + b'\x08\x02\0\0\0')
            + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))

def dib():  # 2 x 2, 24 bits
    head = le32(40) + le32(2) + le32(2) + le16(1) + le16(24) + le32(0) + le32(16) + le32(0) * 4
    return head + b'\xff\0\0' * 2 + b'\0\0' + b'\0\xff\0' * 2 + b'\0\0'

def ole_name(s): return le32(len(s) + 1) + s + b'\0'

def presentation(metafile):
    picture = le16(8) + le16(2000) + le16(1000) + le16(0) + metafile
    return (le32(0x501) + le32(5) + ole_name(b'METAFILEPICT') + le32(2000) + le32(1000)
            + le32(len(picture)) + picture)

def embedded(native, cls=b'Paint'):
    return (le32(0x501) + le32(2) + ole_name(cls) + ole_name(b'') + ole_name(b'')
            + le32(len(native)) + native + presentation(wmf()))

def linked():
    return (le32(0x501) + le32(1) + ole_name(b'Paint') + ole_name(b'c:\\x.bmp') + ole_name(b'')
            + ole_name(b'') + le16(0) + le16(0) + le32(0) + presentation(wmf()))

def hexed(data, upper=False):
    return data.hex().upper() if upper else data.hex()

def binary(data):
    return b'\\bin' + str(len(data)).encode() + b' ' + data

head = (r"{\rtf1\ansi\deff0{\fonttbl{\f0\froman\fcharset0 Times New Roman;}{\f1\fswiss Arial;}"
        r"{\f2\fnil\fcharset2 Symbol;}}{\colortbl;\red0\green0\blue0;\red255\green0\blue0;}")
W, P, O = wmf(), png(), embedded(png())
documents = {
    'plain': r"\pard Hello {\b bold} {\i it} {\ul u}\par}",
    'chars': r"caf\'e9 \u8220?q\u8221? \uc2\u1234xx\uc1 \~\_\-\lquote\rquote\emdash\endash"
             r"\bullet{\f2 \'b7}\par}",
    'paragraphs': r"\pard\li720\fi-360\ri360\sa120\sb240\sl-360\qj\tx1440\tqr\tx2880\tqdec"
                  r"\tldot\tx4320 a\tab b\tab c\par\pard\qc centre\par\keep\keepn x\par}",
    'table': r"\trowd\trgaph108\trleft-108\trrh400\trqc\clbrdrt\brdrs\clbrdrb\brdrdb\cellx2000"
             r"\clmgf\cellx4000\clmrg\cellx6000\pard\intbl a\cell b\cell c\cell\row\trowd"
             r"\cellx3000\cellx6000\intbl d\cell e\cell\row\pard after\par}",
    'frames': r"\pard\posx1440\posy720\absw2880\absh-720\phpg\pvpg\dxfrtext180 framed\par"
              r"\pard\posxc\posyc\phmrg\pvmrg x\par\pard\posxr\posyb\phcol y\par}",
    'styles': r"{\stylesheet{\s0\snext0 Normal;}{\s1\b\qc\li720\tx720\sbasedon0\snext0 Head;}}"
              r"\pard\s1 heading\par\pard\s0 body\par\plain\s1 x\par}",
    'page': r"\paperw12240\paperh15840\margl1800\margr1800\margt1440\margb1440\gutter360"
            r"\landscape\deftab720\facingp\titlepg\pgnstart5\pgnlcrm\linemod5\linex360"
            r"\lineppage\headery720\footery720 x\sect\sectd\sbknone\cols2\colsx360\linebetcol"
            r"\pgwsxn15840\pghsxn12240\marglsxn1000\lndscpsxn a\column b\sect\sbkpage\pgnucrm"
            r"\pgnrestart\cols3\colno1\colw2000\colsr360 c\page d\par}",
    'headers': r"{\header \pard header \chpgn\par}{\footer \pard\qc footer\par}{\headerl l}"
               r"{\headerr r}{\footerf f}{\headerf hf}{\footerl fl}{\footerr fr}text\par}",
    'notes': r"\ftnbj\ftnstart5\ftnalt\endnotes x{\super\chftn}{\footnote \pard\plain{\super"
             r"\chftn} note\par}y{\*\ftnsep \chftnsep}{\*\ftnsepc x}z{\footnote\ftnalt e}\par}",
    'fields': r"{\field{\*\fldinst PAGE \\* roman}{\fldrslt 3}} {\field{\*\fldinst DATE \\@ "
              r"\"dd/MM/yyyy\"}{\fldrslt 1/1/90}} {\field{\*\fldinst PAGEREF _Toc1 \\h}"
              r"{\fldrslt 2}} {\field{\*\fldinst SYMBOL 226 \\f Symbol}{\fldrslt x}} {\field"
              r"{\*\fldinst INCLUDEPICTURE \"x.bmp\"}{\fldrslt}} {\field{\*\fldinst "
              r"INCLUDETEXT \"x.txt\"}{\fldrslt}} {\field{\*\fldinst REF b1}{\fldrslt r}}"
              r"{\field{\*\fldinst TOC \\o}{\fldrslt t}}\chdate\chtime\par}",
    'bookmarks': r"{\*\bkmkstart b1}marked{\*\bkmkend b1}{\*\bkmkstart b2\bkmkpub}x{\*\bkmkend"
                 r" b2}{\xe {\*\txe x}entry}{\tc\tcl2 toc entry}{\tcf67 x}\par}",
    'info': r"{\info{\title T}{\subject S}{\author A}{\operator O}{\keywords K}{\doccomm C}"
            r"{\version2}{\nofpages3}{\nofwords40}{\nofchars300}{\edmins5}}x\par}",
    'annotation': r"x{\*\atnid AB}{\*\atnauthor Ann}\chatn{\*\annotation \pard note\par}y\par}",
    'attributes': r"\plain\b\i\strike\shad\outl\caps\scaps\v\deleted\revised\ulw\uld\uldb"
                  r"\ulnone\up6\dn4\super\sub\expnd20\cf2\cb1\fs48\f1\lang1033 x\plain y\par}",
    'numbering': r"{\pntext\f0 1.\tab}{\*\pn\pnlvlbody\pndec\pnstart1\pnindent360\pnhang"
                 r"{\pntxta .}{\pntxtb (}}\pard\li720\fi-360 item\par{\*\pnseclvl1\pnucrm"
                 r"\pnstart1{\pntxta .}}x\par}",
    'unconverted': r"{\*\unknown words}{\*\revtbl{Unknown;}{A;}}{\filetbl{\file\fid1 x.doc;}}"
                   r"\template x.dot \nowrap\box\brdrt\brdrs\brdrl\brdrth\brdrr\brdrsh\brdrb"
                   r"\brdrdot\brdrhair\shading2500 x\par}",
    'unicode': r"\uc0\u269\u-3981 \uc1\u31243?{\uc2\u20013\'d6\'d0}\'80\'9f\par}",
    'wmf_hex': r"{\pict\wmetafile8\picw3528\pich1764\picwgoal2000\pichgoal1000\picscalex50"
               r"\picscaley50\piccropl10\piccropr10\piccropt5\piccropb5 " + hexed(W) + r"}x}",
    'wmf_bin': (r"{\pict\wmetafile8\picw100\pich50", binary(W), r"}x\par}"),
    'png': r"{\*\shppict{\pict\pngblip\picw4\pich4\picwgoal60\pichgoal60 " + hexed(P)
           + r"}}{\nonshppict{\pict\wmetafile8 " + hexed(W) + r"}}x\par}",
    'jpeg': r"{\pict\jpegblip\picw4\pich4 ffd8ffe000104a46494600010100000100010000ffd9}x}",
    'dib': r"{\pict\dibitmap0\picw2\pich2\picwgoal30\pichgoal30 " + hexed(dib()) + r"}x}",
    'wbitmap': r"{\pict\wbitmap0\picw2\pich2\wbmbitspixel1\wbmplanes1\wbmwidthbytes2 c0004000}"
               r"x}",
    'emf': r"{\pict\emfblip\picw10\pich10 0100000058000000}x\par}",
    'macpict': r"{\pict\macpict\picw10\pich10 000a0000000000100010001102ff}x\par}",
    'pict_other': r"{\pict\wmetafile8\picscaled\picw200\pich100 " + hexed(W, True)
                  + r"}{\pict\NeXTGraphic x.tiff\width100\height50 }{\pict\wpeqn x}x\par}",
    'object': r"{\object\objemb\objw1440\objh720\objscalex50\objscaley200{\*\objclass Paint}"
              r"{\*\objtopic t}{\*\objitem i}{\*\objname n}{\*\objalias a}{\*\objsect s}"
              r"{\*\objdata " + hexed(O) + r"}{\result {\pict\wmetafile8\picwgoal20\pichgoal10 "
              + hexed(W) + r"}}}x\par}",
    'object_link': r"{\object\objlink\objupdate{\*\objclass Paint}{\*\objdata " + hexed(linked())
                   + r"}{\result x}}y\par}",
    'object_icon': r"{\object\objemb\objicemb{\*\objclass Package}{\*\objdata "
                   + hexed(embedded(b'abc', b'Package'), True) + r"}}z\par}",
    'object_bin': (r"{\object\objemb{\*\objdata", binary(embedded(b'xy')), r"}}q\par}"),
    'object_result': r"{\object\objemb{\*\objclass Equation}{\*\objdata 0105}{\result {\pict"
                     r"\wmetafile8 0a0b}}}x\par}",
    'field_picture': (r"{\field{\*\fldinst EMBED}{\fldrslt {\pict\wmetafile8", binary(W[:4]),
                      r"}}}x}"),
}
readers = os.path.join(out, 'rtf_reader')
for name, text in documents.items():
    parts = text if isinstance(text, tuple) else (text,)
    data = head.encode('latin-1') + b''.join(
        p if isinstance(p, bytes) else p.encode('latin-1') for p in parts)
    with open(os.path.join(readers, name + '.rtf'), 'wb') as f:
        f.write(data)
with open(os.path.join(readers, 'mac.rtf'), 'wb') as f:
    f.write(rb"{\rtf1\mac\deff0{\fonttbl{\f0 Geneva;}}caf\'8e \'d2q\'d3\par}")
with open(os.path.join(readers, 'dbcs.rtf'), 'wb') as f:
    f.write(rb"{\rtf1\ansi\ansicpg932\deff0{\fonttbl{\f0\fnil\fcharset128 Mincho;}}\'82\'a0}")

# The RTF literals of the tests, each as a document of its own.
literal = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
for path in sorted(glob.glob(os.path.join(tree, 'tests', 'rtf*', '*.cpp'))):
    for line in open(path, encoding='utf-8', errors='replace'):
        for m in literal.finditer(line):
            text = m.group(1)
            if not any(w in text for w in ('\\\\rtf', '\\\\pict', '\\\\object', '\\\\trowd')):
                continue
            try:
                data = ast.literal_eval('"' + text + '"').encode('latin-1', errors='replace')
            except (ValueError, SyntaxError):
                continue
            name = 'test-' + hashlib.sha1(data).hexdigest()[:12] + '.rtf'
            with open(os.path.join(readers, name), 'wb') as f:
                f.write(data)

for name, data in {'embedded': O, 'linked': linked(), 'small': embedded(b'a'), 'wmf': W,
                   'png': P, 'dib': dib()}.items():
    with open(os.path.join(out, 'ole', name), 'wb') as f:
        f.write(data)

# WordPerfect 6: a document is a header, an index of packets, the packets and the document
# area; the target supplies the header but its document-area offset.
def wp6_function(code, sub, data, ids=(), kept=0):
    inner = (bytes([len(ids)]) + b''.join(le16(i) for i in ids) if ids else b'') + le16(kept) + data
    size = len(inner) + 8
    return bytes([code, sub]) + le16(size) + bytes([0x80 if ids else 0]) + inner + le16(size) \
        + bytes([code])

def wp6_seed(packets, text):
    index_at = 16
    data_at = index_at + 14 * (len(packets) + 2)
    index = bytes([2, 0]) + le16(len(packets) + 1) + bytes(10)
    data = b''
    for packet in packets:
        kind, body, flags = packet if len(packet) == 3 else packet + (0,)
        index += bytes([flags, kind]) + le16(1) + le16(0) + le32(len(body)) \
            + le32(data_at + len(data))
        data += body
    index += bytes(14)
    return le32(data_at + len(data)) + index + data + text

def wide(s):
    return b''.join(bytes([ord(c), 0]) for c in s) + b'\0\0'

font = bytes(22) + le16(len(wide('Arial'))) + wide('Arial')
style_codes = wp6_function(0xD3, 0x05, b'\x01')
style_name = wide('Body')
style = (le16(1) + le16(0) + le16(4) + le32(32 + len(style_name)) + le32(len(style_codes))
         + le32(0) + le32(0) + le32(0) + bytes([2, 0]) + le16(0) + le16(32 + len(style_name))
         + style_name + style_codes)
wp6_seeds = {
    'text': wp6_seed([], b'Hello\x80world\xccA-b\x20\x01\xf0\x17\x01\xf0\xcf\x85\xbc'),
    'attributes': wp6_seed([], b'\xf2\x0c\xf2b\xf3\x0c\xf3\xf2\x00\xf2x\xf3\x00\xf3'
                               b'\xf1\x00\x00\x00\xf1gone\xf1\x01\x00\x00\xf1'),
    'fonts_style': wp6_seed([(0x55, font), (0x25, le16(1) + le16(1) + le16(600)),
                             (0x30, style)], b'x' + wp6_function(0xD4, 0x1A, bytes(10), [1])),
    'groups': wp6_seed([], wp6_function(0xD3, 0x04, b'\x01' + le16(1200) + b'\x02\x00'
                                        + le16(1800) + b'\x81' + le16(600))
                       + wp6_function(0xD2, 0x02, bytes(5) + b'\x02\x00' + le16(0x8000)
                                      + b'\x01' + le16(600) + b'\x00' + le16(0x8000))
                       + wp6_function(0xD3, 0x0A, le16(0x8000) + le16(1))
                       + wp6_function(0xE0, 0x30, b'') + wp6_function(0xE0, 0x90, le16(6000))
                       + b'a\xcc' + wp6_function(0xD0, 0x01, b'') + wp6_function(0xD1, 0x11,
                                                                        bytes(3) + le16(9000)
                                                                        + le16(11000) + b'\0\1')),
}
# Headers, notes, tables, boxes, styles in use and references: packets 1 a header's text, 2 a
# note's, 3 a box, 4 the box's text, 5 a line style, 6 a border style, 7 a fill style, 8 a
# graphics list naming 9, a small metafile, 10 a bookmark, 11 an included file's name, 12 an
# image box.
def wp6_text(text): return le16(1) + le32(10) + le32(len(text)) + text
def wp6_box(content):
    block = lambda b: le16(len(b)) + b
    place = bytes(3) + le16(0) + bytes(2) + b'\x05' + le16(100) + b'\0' + le16(2400) + b'\0' \
        + le16(1200)
    return le16(0) + le16(0) + block(b'') + block(b'') + block(place) + block(bytes([0, content])) \
        + b''.join(block(b'') for _ in range(5))
parts = [(0x08, wp6_text(b'Head\x80' + wp6_function(0xD4, 0x1A, bytes(10), [1])), 2),
         (0x08, wp6_text(b'Note'), 2), (0x41, wp6_box(4)), (0x08, wp6_text(b'Boxed\xccx'), 2),
         (0x42, bytes(8) + le16(16) + b'H\0a\0i\0r\0l\0i\0n\0e\0'),
         (0x44, le16(1) + le16(5) + le16(16) + le16(4) + bytes(4) + le16(10)
          + b'\x0f\x02' + bytes(2) + le16(100) * 8),
         (0x43, bytes(8) + le16(0xFFF7)), (0x40, le16(1) + le16(9) + le16(0) + wide('P.WMF'), 1),
         (0x6F, W), (0x09, le16(0) + b'\x10\0' + wide('bm')), (0x0C, wide('inc.wpd')),
         (0x41, wp6_box(3))]
box_data = bytes(18) + le16(0x2000) + le16(3) + le16(0x4000) + b'\x01'
column = wp6_function(0xD4, 0x2C, b'\0' + le16(1200) + bytes(9))
row = lambda sub, records=b'', ids=(): wp6_function(0xD0, sub, le16(0) + records, ids,
                                                     kept=2 + len(records))
wp6_seeds.update({
    'header_note': wp6_seed(parts, wp6_function(0xD6, 0, b'\x03', [1]) + b'a'
                            + wp6_function(0xD7, 0, bytes(6), [2]) + wp6_function(0xD7, 1, b'')
                            + wp6_function(0xD8, 0x07, b'\0\0' + le16(300))
                            + wp6_function(0xD6, 2, b'\x01', [7]) + b'b\xcc'),
    'table': wp6_seed(parts, wp6_function(0xD4, 0x2A, bytes(4), [6]) + column * 3
                      + wp6_function(0xD4, 0x2B, b'') + row(0x0B, b'\x85\x02\x02\0', [5, 5])
                      + b'a' + row(0x0A, b'\x84\x03\x02\x01' + le16(0x1000) + le16(0) + b'\0')
                      + b'b' + wp6_function(0xD5, 0x04, wide('r')) + b'7' + row(0x0B)
                      + b'c' + wp6_function(0xD5, 0x05, b'')
                      + row(0x0A, b'\x81' + le16(6) + le16(1) + b'\x07') + b'd\xbd'),
    'box': wp6_seed(parts, b'x' + wp6_function(0xDF, 1, box_data, [3, 4, 6, 7]) + b'y'
                    + wp6_function(0xDF, 2, bytes(20), [12, 8]) + b'z'),
    'references': wp6_seed(parts, wp6_function(0xD4, 0x25, b'', [10]) * 2
                           + wp6_function(0xD4, 0x09, le16(2), [11])
                           + wp6_function(0xD4, 0x06, b'') + wide('a') + wide('b') + b'\0'
                           + wp6_function(0xD3, 0x0E, bytes(26), [1])
                           + wp6_function(0xDE, 48, b'') + b'm' + wp6_function(0xDE, 49, b'')
                           + wp6_function(0xD4, 0x22, b'\0\0' + le16(0xFA04) + le16(ord('.')))
                           + wp6_function(0xD4, 0x21, b'') + wp6_function(0xD3, 0x0F, b'', [6, 7])
                           + wp6_function(0xD3, 0x17, bytes(30)) + b'Big\x80'
                           + wp6_function(0xDD, 0, b'', [1]) + wp6_function(0xD5, 0x0E, wide('x'))),
})
for name, data in wp6_seeds.items():
    with open(os.path.join(out, 'wp6_reader', name), 'wb') as f:
        f.write(data)
PY

# The sample documents are read where they are and copied into the corpus only.
corpus="${VORLIN_CORPUS_DIR:-$here/../../shared/corpus}"
if [ -d "$corpus" ]; then
    find "$corpus" -iname '*.rtf' -size -64k -exec cp {} "$out/rtf_reader/" \;
    # WordPerfect documents as the target takes them: bytes 4-7 of the header, then the file
    # from offset 16 on.
    find "$corpus" \( -iname '*.wpd' -o -iname '*.wp' \) -size -320k -print0 |
        while IFS= read -r -d '' doc; do
            { dd if="$doc" bs=1 skip=4 count=4 status=none; tail -c +17 "$doc"; } \
                >"$out/wp6_reader/$(basename "$doc")"
        done
fi

# Intermediate streams of every document PVX19F takes, by the default object mode, with
# objects kept (pictures as records) and with their native data converted. The writer's
# option byte: variant in bits 0-2, exception marks in bit 3, object mode in bits 4-5.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
index=0
for doc in "$out"/rtf_reader/*; do
    name="$(basename "$doc")"
    for mode in 0 1 2; do
        case $mode in
            0) options=() ;;
            1) options=(-o /OO -o /G1) ;;
            2) options=(-o /ON) ;;
        esac
        # Only the documents with objects or pictures differ by the object mode.
        if [ $mode -ne 0 ] && ! grep -q -a -E 'object|pict' "$doc"; then continue; fi
        if ! "$pvxhost" from PVX19F "$doc" "$scratch/s.int" "${options[@]}" >/dev/null 2>&1; then
            continue
        fi
        [ -s "$scratch/s.int" ] || continue
        cp "$scratch/s.int" "$out/records/$name.$mode"
        byte=$(((mode << 4) | (index & 15)))
        { printf "\\x$(printf %02x "$byte")"; cat "$scratch/s.int"; } >"$out/rtf_writer/$name.$mode"
        if [ $mode -eq 0 ]; then
            { printf "\\x$(printf %02x $((2 | (index & 1))))"; cat "$scratch/s.int"; } \
                >"$out/w6_writer/$name"
        fi
        index=$((index + 1))
    done
done

# Compound files: the corpus's small ones, one stream of each size class written by cfbwrite,
# and a tree of storages with streams in and out of the mini-stream made by gsf.
signature="$(printf '\320\317\021\340\241\261\032\341')"
if [ -d "$corpus" ]; then
    find "$corpus" -type f -size -64k | while read -r f; do
        if [ "$(head -c 8 "$f" | tr -d '\0')" = "$(printf '%s' "$signature" | tr -d '\0')" ]; then
            cp "$f" "$out/cfb/"
        fi
    done
fi
if [ -x "$build/bin/cfbwrite" ]; then
    for size in 10 5000 20000; do
        head -c "$size" /dev/zero | tr '\0' 'w' >"$scratch/payload"
        "$build/bin/cfbwrite" "$out/cfb/cfbwrite-$size.doc" WordDocument "$scratch/payload" \
            >/dev/null 2>&1 || true
    done
fi
if command -v gsf >/dev/null; then
    mkdir -p "$scratch/tree/ObjectPool/_12"
    printf 'small' >"$scratch/tree/s"
    head -c 6000 /dev/zero | tr '\0' 'L' >"$scratch/tree/large"
    printf 'picture' >"$scratch/tree/ObjectPool/_12/$(printf '\003')PIC"
    (cd "$scratch/tree" && gsf createole "$out/cfb/gsf-tree.cfb" s large ObjectPool >/dev/null)
fi

# Generated Tarnly Pro documents, flattened into one folder, and their streams.
if [ -x "$build/bin/tnyfixtures" ]; then
    "$build/bin/tnyfixtures" "$scratch/tny"
    find "$scratch/tny" -name '*.tny' | while read -r doc; do
        name="$(basename "$doc")"
        cp "$doc" "$out/tarnly_reader/$name"
        if "$pvxhost" from PVX33F "$doc" "$scratch/t.int" >/dev/null 2>&1; then
            cp "$scratch/t.int" "$out/records/$name.int"
        fi
    done
fi

# Workbooks: the corpus's small ones as they are, and their "Book" streams alone.
if [ -d "$corpus" ]; then
    find "$corpus" -iname '*.xls' -size -64k | while read -r f; do
        name="$(basename "$f")"
        cp "$f" "$out/excel/$name"
        if [ "$(head -c 8 "$f" | tr -d '\0')" = "$(printf '%s' "$signature" | tr -d '\0')" ] &&
            [ -x "$build/bin/cfbcat" ]; then
            "$build/bin/cfbcat" "$f" Book >"$out/excel/$name.book" 2>/dev/null ||
                rm -f "$out/excel/$name.book"
        fi
    done
fi

# Formula token strings: pick byte (own tokens, shared, array), the length of the defined
# name's tokens, the name's tokens, the formula's.
python3 - "$out/excel_formula" <<'PY'
import os, struct, sys
out = sys.argv[1]
def u16(v): return struct.pack('<H', v & 0xFFFF)
area = b'\x25' + u16(0xC000) + u16(0xC001) + b'\x00\x01'       # A1:B2, relative
ref = b'\x44' + u16(0xC000) + b'\x00'                            # A1, value class
one = b'\x1e' + u16(1)
seeds = {
    'sum': (0, b'', area + b'\x19\x10' + u16(0)),
    'sumvar': (0, b'', area + b'\x22\x01' + u16(4)),
    'if': (0, b'', one + b'\x19\x02' + u16(6) + ref + b'\x19\x08' + u16(4) + one +
           b'\x19\x08' + u16(3) + b'\x42\x03' + u16(1)),
    'choose': (0, b'', one + b'\x19\x04' + u16(2) + u16(6) + u16(10) + u16(14) + one +
               b'\x19\x08' + u16(8) + one + b'\x19\x08' + u16(4) + b'\x42\x03' + u16(100)),
    'constants': (0, b'', b'\x17\x03abc' + b'\x1f' + struct.pack('<d', 2.5) + b'\x1d\x01' +
                  b'\x16\x03\x05\x14\x15'),
    'name': (0, b'\x1e' + u16(5), b'\x23' + u16(1) + bytes(12) + one + b'\x03'),
    'selfname': (0, b'', b'\x23' + u16(2) + bytes(12)),
    'ref3d': (0, b'', b'\x3a' + bytes(10) + u16(1) + bytes(2) + u16(0x8002) + b'\x03' +
              b'\x3b' + bytes(10) + u16(0) + u16(1) + u16(0) + u16(3) + b'\x00\x80'),
    'shared': (1, b'', b'\x4c' + u16(0xC000) + b'\xff' + b'\x4d' + u16(0xFFFF) + u16(0xC001) +
               b'\x00\x01' + b'\x03'),
    'array': (2, b'', area + b'\x41' + u16(183)),
}
for name, (pick, name_tokens, tokens) in seeds.items():
    with open(os.path.join(out, name), 'wb') as f:
        f.write(bytes([pick, len(name_tokens)]) + name_tokens + tokens)
PY

# Number formats: the value, the pick byte (number, text, BIFF4 number), the format.
python3 - "$out/excel_format" <<'PY'
import os, struct, sys
out = sys.argv[1]
formats = ['0.00', '#,##0', '#,##0.00_);[Red](#,##0.00)', 'd/m/yy', 'h:mm:ss AM/PM',
           'yyyy-mm-dd hh:mm', '0.00E+00', '@', '"total "0;-0;"zero"', '# ?/?', '0%',
           '[h]:mm:ss', 'mmmm dddd', '\\x* 0', 'General']
values = [0.0, 1234.5678, -42.0, 36526.75, 1e300, -1e-300]
for i, fmt in enumerate(formats):
    for j, value in enumerate(values[:3] if i % 2 else values):
        with open(os.path.join(out, 'f%02d_%d' % (i, j)), 'wb') as f:
            f.write(struct.pack('<d', value) + bytes([(i + j) % 3]) + fmt.encode())
PY

# Spelling: compiled dictionaries and user-dictionary command sequences.
mkdir -p "$out/spell_dict" "$out/spell_userdict"
if [ -x "$build/bin/vlspell-mkdict" ]; then
    words="$(mktemp -d)"
    printf 'a\nab\nabc\nApple\nUSA\nMcDonald\nzebra\nthe\nO'"'"'Brien\n' > "$words/tiny"
    if [ -f /usr/share/dict/american-english ]; then
        head -n 400 /usr/share/dict/american-english > "$words/small"
        awk 'NR % 50 == 0' /usr/share/dict/american-english > "$words/spread"
    fi
    printf 'žluťoučký\nkůň\nŠkoda\nčaj\n' > "$words/czech"
    printf 'ёлка\nЁж\nмир\n' > "$words/russian"
    for list in "$words"/*; do
        engine=16
        case "$list" in *czech) engine=1 ;; *russian) engine=2 ;; esac
        "$build/bin/vlspell-mkdict" --engine "$engine" -o "$out/spell_dict/$(basename "$list").dic" \
            "$list" >/dev/null
    done
    # Romance dictionaries with their elision and clitic tables, Germanic ones with compounds.
    data="$here/../spell/data"
    printf "homme\nl'homme\nd'homme\na\na-t-il\nvas\nvas-y\ndonne\ndonne-moi\nchat\n" > "$words/fr"
    printf '\xc3\xa8 clitic=0x10\nmangiare clitic=0x01\nanno clitic=0x10\n' > "$words/it"
    printf 'da clitic=1\nvamos clitic=4\n' > "$words/sp"
    printf 'fazer clitic=2\nd\xc3\xa3o clitic=4\n' > "$words/po"
    printf 'Haus begin=0\nT\xc3\xbcr end\nArbeit begin=1\nAmt end\nArbeitsamt\nSchiff begin=0,kind=1\nFahrt end\nStra\xc3\x9fe\n' > "$words/ge"
    printf 'zee begin=0\negel end\ndata begin=0\nanalyse end\n' > "$words/du"
    for code in fr it sp po; do
        engine=$(case $code in fr) echo 5 ;; it) echo 9 ;; sp) echo 8 ;; po) echo 12 ;; esac)
        "$build/bin/vlspell-mkdict" --engine "$engine" -o "$out/spell_dict/$code.dic" \
            --affixes "$data/$code/affixes.txt" --derive-affixes --suggest "$data/$code" \
            "$words/$code" >/dev/null
    done
    for code in ge du; do
        engine=$(case $code in ge) echo 6 ;; du) echo 11 ;; esac)
        "$build/bin/vlspell-mkdict" --engine "$engine" -o "$out/spell_dict/$code.dic" \
            --compounds "$data/$code/compounds.txt" --derive-compounds "$words/$code" >/dev/null
    done
    rm -rf "$words"
fi
printf '\0\0\0\0\0\0\0\0\0\x10\0\x01\x04word\x01\x04Word\x02\x05apple\xe4\x05\x05' > "$out/spell_userdict/adds"
printf '\0\0\0\0\0\0\0\0\0\x00\x01\x01\x03abc\x02\x03abd\x74\x05\x05\x05\x07\x00\x10\x01' > "$out/spell_userdict/cycle"

# Token sequences: byte 0 the language index, byte 1 the options, then tokens ended by NUL.
mkdir -p "$out/spell_verify"
long="$(printf 'q%.0s' $(seq 1 70))"
ligatures="$(printf '\xff%.0s' $(seq 1 64))"
sharps="$(printf '\xdf%.0s' $(seq 1 40))"
for language in $(seq 0 28); do
    options=$(( (language * 7) % 64 ))
    printf "\\x$(printf %02x "$language")\\x$(printf %02x "$options")the\x00the\x00paris\x00(x\x00i\x00i.\x00x\x00\x00ab\x00\x01\x02\x00\x03ab\x03\x00%s\x00%s\x00%s\x00'tis\x00dogs'\x00Hans'\x00etc.\x00U.S.A.\x00e-mail\x00well--known\x00and/or\x00a...b\x00-li\x00je-li\x00nebe\x00\xb8\xeb\xea\xe0\x00ne\xe1\x00\x01teh\x03the\x00teh\x00\x01dog\x03\x00dog\x00kisa.\x00talo\x0021th\x00" \
        "$long" "$ligatures" "$sharps" > "$out/spell_verify/language-$language"
done
# Elided and clitic forms (French 3, Italian 5, Spanish 6, Portuguese 12, Catalan 21) and
# compounds (German 7, Dutch 8, Norwegian 9, Swedish 10, Danish 11), their suggestion calls on
# the kept word (options bit 0x80).
for language in 03 05 06 0c 15 07 08 09 0a 0b; do
    printf "\x$language\x80l'homme\x00lhomme\x00l'chat\x00L'HOMME\x00l'HOMME\x00a-t-il\x00a-il\x00vas-y\x00-moi\x00l'\x00c'\xe8\x00gl'italiani\x00po'\x00mangiarelo\x00d\xe1melo\x00damelo\x00v\xe1monos\x00faz\xea-lo\x00fazer-lo\x00d\xe3o-o\x00col\x03lecci\xf3\x00l'hommme\x00donnne-moi\x00Hausamt\x00haust\xfcr\x00Arbeitamt\x00Schiffahrt\x00HausNATO\x00STRASSE\x00Haus-\x00zeeegel\x00dataanalyse\x00data-analyse\x00zee\xebegel\x00zee-\xebgel\x00radio\xf6proep\x00paarde-bloem\x00dorp-plein\x00koning-huis\x00stadmuur\x00oud-minister\x00oud-\xebigenaar\x00ziekenhuis-afdeling\x00vredeEU\x00h\xfaisdeur\x00na\xe4pen\x00na\x03apen\x00Zucker\x00Zuk\x03ker\x00Zukker\x00Zuk\x03kerdose\x00Schiff\x03fahrt\x00Haus-t\xfcr\x00NATO-t\xfcr\x00NATO-Haust\xfcr\x00Hans'\x00Haust\xfcr'\x00k\xe4rlekbrev\x00bussstasjon\x00buss-stasjon\x00barnvogn\x00radio-apparat\x00%s\x00%s\x00" \
        "$long" "$sharps" > "$out/spell_verify/affixes-$language"
done
# German compounds whose parts are hyphenated forms, and ß written SS next to a joint, with and
# without the caller's soft-hyphen check (options bit 0x08).
for options in 80 88; do
    printf "\x07\x$options\x00Bak\x03kofen\x00Ba\x03kkofen\x00Bakkofen\x00Stofflek\x03ken\x00Stoffflek\x03ken\x00Haus-zukker\x00Zukker-dose\x00Hauszuk\x03ker\x00FUSSSOHLE\x00FUSS-SOHLE\x00STRASSEN-BAHN\x00STRASSENBAHN\x00NATO-STRASSE\x00hausgehen\x00kinderleicht\x00%s\x00" \
        "$sharps" > "$out/spell_verify/line-break-$options"
done
# Three equal consonants where German parts meet (two before a vowel, three before l or r),
# a beginning without linking elements before a part in capitals, Dutch vowels at the joint
# divided by a soft hyphen.
for language in 07 08; do
    printf "\x$language\x80Schifffahrt\x00Schiffahrt\x00Schiff\x03fahrt\x00SCHIFFFAHRT\x00Ballett\xe4nzer\x00Ballettt\xe4nzer\x00Fettropfen\x00Fetttropfen\x00Fettt-ropfen\x00Schifffahrt-Ballettt\xe4nzer\x00LandSPD\x00LandesSPD\x00Land-amt\x00zee\x03egel\x00data\x03analyse\x00dataanalyse\x00%s\x00" \
        "$long" > "$out/spell_verify/consonants-$language"
done
# Misspelt English for the suggestion rounds, over the dictionary itself and (option bit 0x40)
# over copies whose suggestion tables are mixed with the eight bytes after the options.
for options in 00 40 41; do
    printf "\x01\x$options\x00\x01\xff\x10\x80\x07\x00\x00recieve\x00occassion\x00thier\x00etc\x00Teh\x00\x01zorblat\x00zorbalt\x00qqqqqqqqqqqq\x00a\x00%s\x00" \
        "$long" > "$out/spell_verify/suggest-$options"
done

# Word documents: the generated fixtures' streams and the corpus's.
if [ -x "$build/bin/cfbcat" ]; then
    if command -v gsf >/dev/null; then
        mkdir -p "$scratch/w6"
        # shellcheck disable=SC2046
        /usr/bin/python3 "$here/../tests/word6/make_doc.py" "$scratch/w6" \
            $(/usr/bin/python3 "$here/../tests/word6/make_doc.py" --list) >/dev/null 2>&1 || true
        for f in "$scratch"/w6/*.doc; do
            [ -f "$f" ] && "$build/bin/cfbcat" "$f" WordDocument >"$out/w6_reader/$(basename "$f")"
        done
    fi
    if [ -d "$corpus" ]; then
        find "$corpus" -type f -size -64k \( -iname '*.doc' \) | while read -r f; do
            "$build/bin/cfbcat" "$f" WordDocument >"$out/w6_reader/corpus-$(basename "$f")" \
                2>/dev/null || rm -f "$out/w6_reader/corpus-$(basename "$f")"
        done
    fi
fi
# Read-back: intermediate streams, each cut to 4 KB behind the target's option byte, program
# length and program (three programs: text reads among the rest, only what the model knows,
# texts and byte texts), as PVX49F makes them of the generated Word documents and of the
# corpus's Word files (read in place), as PVX49F reads back what PVX49T wrote of the RTF
# streams, and those RTF streams themselves.
mkdir -p "$out/w6_readback"
readback_seed() {  # NAME STREAM
    local i=0 program
    for program in '\x00\x07\xfb\x04\x09\x01\x00\x05\x0e\x07' '\x2b\x04\x00\x01\x02\x05\x07' \
        '\x5c\x02\xfb\x7c\x85'; do
        { printf "$program"; head -c 4096 "$2"; } >"$out/w6_readback/$1.$i"
        i=$((i + 1))
    done
}
for f in "$scratch"/w6/*.doc; do
    [ -f "$f" ] || continue
    "$pvxhost" from PVX49F "$f" "$scratch/r.int" >/dev/null 2>&1 && [ -s "$scratch/r.int" ] &&
        readback_seed "$(basename "$f")" "$scratch/r.int" || true
done
if [ -d "$corpus" ]; then
    while read -r f; do
        "$pvxhost" from PVX49F "$f" "$scratch/r.int" >/dev/null 2>&1 && [ -s "$scratch/r.int" ] &&
            readback_seed "corpus-$(basename "$f")" "$scratch/r.int" || true
    done < <(find "$corpus" -type f -iname '*.doc')
fi
for f in "$out"/records/*; do
    [ -f "$f" ] || continue
    readback_seed "rtf-$(basename "$f")" "$f"
    "$pvxhost" to PVX49T "$f" "$scratch/r.doc" -o /DT >/dev/null 2>&1 &&
        "$pvxhost" from PVX49F "$scratch/r.doc" "$scratch/r.int" >/dev/null 2>&1 &&
        [ -s "$scratch/r.int" ] && readback_seed "ours-$(basename "$f")" "$scratch/r.int" || true
    # The writer's document streams feed the reader's target too.
    [ -f "$scratch/r.doc" ] && [ -x "$build/bin/cfbcat" ] &&
        "$build/bin/cfbcat" "$scratch/r.doc" WordDocument >"$out/w6_reader/ours-$(basename "$f")" ||
        rm -f "$out/w6_reader/ours-$(basename "$f")"
    rm -f "$scratch/r.doc"
done
python3 - "$out/w6_sprm" <<'PY'
import os, sys
out = sys.argv[1]
seeds = {
    'section': bytes([0, 162, 2, 164, 0xD0, 0x3D, 144, 1, 0, 136, 0, 16, 14, 0, 0, 208, 2, 0, 0, 16, 14]),
    'paragraph': bytes([1, 0, 0, 5, 1, 17, 0xD0, 2, 19, 0x98, 0xFE, 15, 5, 0, 1, 0xA0, 5, 1, 20, 0xF0, 0, 1, 0]),
    'tabs255': bytes([1, 0, 0, 15, 255, 1, 100, 0, 2, 0xA0, 5, 0x40, 0xB, 1, 10, 5, 2]),
    'row': bytes([1, 0, 0, 190, 14, 0, 1, 0, 0, 0xD0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 191, 2, 0, 4]),
    'character': bytes([2, 85, 1, 86, 129, 99, 24, 0, 106, 2, 0x9C, 0xFF, 104, 1, 101, 6, 0, 98, 6]),
    'styled': bytes([3, 85, 128, 83, 103, 4, 85, 1, 99, 24, 0]),
    'any': bytes([4, 2, 1, 0, 85, 1, 162, 2, 0, 5, 2]),
    'piece': bytes([5, 85 << 1 & 0xFF, 1]),
}
for name, data in seeds.items():
    with open(os.path.join(out, name), 'wb') as f:
        f.write(data)
PY

mkdir -p "$out/skdr"
python3 - "$out/skdr" <<'PY'
import os, struct, sys
out = sys.argv[1]
def frame(queue, put_class, body):
    return bytes([queue, put_class]) + struct.pack('<H', len(body)) + body
def request(kind, executive, path, note, flags=0):
    field = path.encode()[:257].ljust(257, b'\0')
    return struct.pack('<II', kind, executive) + field + struct.pack('<IH', note, flags)
def result(path, note, outcome, status):
    field = path.encode()[:257].ljust(257, b'\0')
    return (struct.pack('<I', 1) + field + struct.pack('<IHH', note, outcome, status) +
            bytes(16) + struct.pack('<I', 150))
seeds = {
    'run': frame(0, 0, request(1, 0, 'db1.vdb', 1)),
    'run-both': frame(0, 0, request(1, 0, 'db1.vdb', 1)) + frame(0, 0, request(1, 0, 'db1.vdb', 2, 1)),
    'outside': frame(0, 0, request(1, 0, '../x.vdb', 1)),
    'stop': frame(0, 1, request(3, 1, '', 0)) + frame(0, 1, request(3, 2, '', 0)),
    'debug': frame(0, 1, struct.pack('<IIII', 4, 1, 0x30, 2) + bytes(255)),
    'results': frame(1, 0, result('db1.vdb', 1, 0, 0)) + frame(1, 0, result('db1.vdb', 77, 3, 0)),
    'short': frame(0, 0, b'short') + frame(1, 0, b'x' * 288),
}
for name, data in seeds.items():
    with open(os.path.join(out, name), 'wb') as f:
        f.write(data)
PY

mkdir -p "$out/skdr_events"
python3 - "$out/skdr_events" <<'PY'
import os, struct, sys
out = sys.argv[1]
def rec(kind, body):
    return bytes([kind]) + struct.pack('<H', len(body)) + body
def agent_doc(kind, note, since, path):
    return struct.pack('<HI', kind, note) + since + path.encode()[:257].ljust(257, b'\0')
def arg(type_, body):
    return struct.pack('<HH', type_, len(body)) + body
def text(t):
    return arg(1280, t.encode())
def number(d):
    return arg(768, struct.pack('<d', d))
def listed(*entries):
    body = struct.pack('<H', len(entries)) + b''.join(struct.pack('<H', len(e)) for e in entries)
    return arg(1281, body + b''.join(e.encode() for e in entries))
def formula(pick, *args):
    return rec(4, struct.pack('<H', pick) + b''.join(args))
seeds = {
    'console': rec(0, b'stat') + rec(0, b'schedule') + rec(0, b'debug rs') + rec(0, b'pause')
               + rec(0, b'resume') + rec(0, b'   ') + rec(0, b'status now'),
    'console-long': rec(0, b'a' * 255 + 'é'.encode() + b'b' * 40),
    'agent-doc': rec(1, agent_doc(1, 1, bytes(8), 'db1.vdb'))
                 + rec(1, agent_doc(0, 0, bytes(8), 'db1.vdb'))
                 + rec(1, agent_doc(0, 0, bytes(8), 'db1.vdb')),
    'agent-doc-outside': rec(1, agent_doc(1, 1, bytes(8), '../db1.vdb'))
                         + rec(1, agent_doc(1, 2, bytes(8), './db1.vdb'))
                         + rec(1, b'short'),
    'events': rec(2, b'db1.vdb') + rec(2, b'db2.vdb\0') + rec(3, b'db1.vdb\0') * 5
              + rec(3, b'/abs/db1.vdb'),
    'formula': formula(0, text('a'), number(2)) + formula(2, number(1), number(2))
               + formula(7, ) + formula(9, ) + formula(8, text('http://h/p'), number(1), text('F'))
               + formula(10, text('http://h/p'), text('two')) + formula(10, listed('x', 'y')),
}
for name, data in seeds.items():
    with open(os.path.join(out, name), 'wb') as f:
        f.write(data)
PY

# SAP queries behind the stop byte, and request blocks of 90 bytes.
python3 - "$out" <<'PY'
import os, struct, sys

out = sys.argv[1]
queries = {
    "general-all": b"\x00\x01\xff\xff", "general-type": b"\x00\x01\x12\x34",
    "nearest-type": b"\x00\x03\x12\x34", "nearest-48": b"\x00\x03\x00\x04",
    "short": b"\x00\x03\x12", "long": b"\x00\x01\x12\x34" + b"\xee" * 446,
}
for name, query in queries.items():
    for stop in (0, 1):
        with open(os.path.join(out, "sap_datagram", f"{name}-{stop}"), "wb") as f:
            f.write(bytes([stop]) + query)

def block(request, name=b"", type_=0, address=b"", debug=0):
    b = bytearray(90)
    struct.pack_into("<H", b, 16, request)
    b[18:18 + len(name)] = name[:48]
    struct.pack_into(">H", b, 66, type_)
    b[68:68 + len(address)] = address
    struct.pack_into("<H", b, 88, debug)
    return bytes(b)

address = bytes.fromhex("00000001020202020202") + b"\x81\x04"
blocks = {
    "advertise": block(1, b"S1", 0x1234, address),
    "advertise-withdraw": block(1, b"S1", 0x1234, address) + block(2, b"S1", 0x1234),
    "long-name": block(1, b"N" * 48, 0x0004, address) + block(2, b"N" * 48, 0x0004),
    "debug": block(1, b"S1", 0x1234, address) + block(5, debug=1) + block(5, debug=0),
    "four": b"".join(block(1, b"S%d" % i, 0x1234, address) for i in range(4)),
}
for name, data in blocks.items():
    with open(os.path.join(out, "sap_request", name), "wb") as f:
        f.write(data)
PY

# The Tarnly Pro writer takes the same streams; its option byte: none, "/PC" or "/PE".
index=0
for stream in "$out"/records/*; do
    name="$(basename "$stream")"
    { printf "\\x$(printf %02x $((index % 3)))"; cat "$stream"; } >"$out/tarnly_writer/$name"
    index=$((index + 1))
done

# The WordPerfect 6 writer takes them too, with the same option byte.
index=0
for stream in "$out"/records/*; do
    name="$(basename "$stream")"
    { printf "\\x$(printf %02x $((index % 3)))"; cat "$stream"; } >"$out/wp6_writer/$name"
    index=$((index + 1))
done
# The WordPerfect documents' own codes, as PVX48F writes them, for the WordPerfect writer.
for doc in "$out"/wp6_reader/*; do
    name="$(basename "$doc")"
    original="$(find "$corpus" -name "$name" -print -quit 2>/dev/null || true)"
    [ -n "$original" ] || continue
    if "$pvxhost" from PVX48F "$original" "$scratch/p.int" >/dev/null 2>&1 && [ -s "$scratch/p.int" ]; then
        head -c 16384 "$scratch/p.int" >"$scratch/p.cut"
        { printf '\x00'; cat "$scratch/p.cut"; } >"$out/wp6_writer/$name.int"
    fi
done
python3 - "$out/wp6_writer" <<'PY'
import os, sys
E, G, R, U = b'\x1b', b'\x1d', b'\x1e', b'\x1f'
def rec(code, *params):
    return E + G + code + b''.join(p + U for p in params) + R
streams = {
    'stray-ends': rec(b'EFN') + b'one' + rec(b'HFX', b'2', b'04', b'240') + b'two',
    'open-parts': rec(b'HF2', b'04', b'2', b'0', b'65') + b'head' + rec(b'FNT', b'00', b'00',
                                                                     b'01') + b'note',
    'merge': rec(b'SVR', b'Dear Sir') + rec(b'MG7') + E + G + b'DMSend',
    'table': rec(b'DID', b'19') + rec(b'CDS', b'08', b'2', b'10', b'30', b'0', b'30', b'50', b'0')
    + rec(b'BRO', b'2', b'0', b'0', b'1111', b'FFFF') + rec(b'BCO', b'1', b'2', b'2', b'0', b'1',
                                                            b'0', b'3')
    + rec(b'SHD', b'0', b'50', b'ff') + b'a' + rec(b'HCB') + rec(b'BCO', b'0') + rec(b'ECM'),
    'styles': E + G + b'SYTHeading Level' + U + b'1' + U + rec(b'BBT') + rec(b'SEP') + R
    + rec(b'STY', b'Heading Level', b'1', b'0') + rec(b'STE') + b'T' + rec(b'STF', b'x', b'1')
    + rec(b'STE'),
    'outline': rec(b'PND', b'2', b'1', b'', b'0', b'0', b'.', b'0', b'1', b'(', b'6', b'0', b')',
                   b'1') + rec(b'PGN', b'12') + b'1.' + rec(b'EPN'),
    'marks': rec(b'BMT', b'00', b'a', b'b') + rec(b'EMT', b'00') + rec(b'XRF', b'01', b'0',
                                                                        b'bm', b'7')
    + E + G + b'CMThidden' + U + R + rec(b'DRP', b'1', b'0', b'0', b'0', b'50', b'1111')
    + b'boxed' + rec(b'DRP', b'0'),
}
for name, data in streams.items():
    with open(os.path.join(sys.argv[1], 'codes-' + name), 'wb') as f:
        f.write(b'\x00' + data)
PY

# RTF mail bodies: the reader's documents, and bodies as mail programs write them.
cp "$out"/rtf_reader/* "$out/vlirtf/"
# Documents PVX48T writes of the streams of records/, for both WordPerfect reader targets (a
# writer's run removes the stream it reads: it reads a copy).
for stream in "$out"/records/*; do
    cp "$stream" "$scratch/w.int"
    if "$pvxhost" to PVX48T "$scratch/w.int" "$scratch/w.wpd" >/dev/null 2>&1 && [ -s "$scratch/w.wpd" ] &&
        [ "$(stat -c %s "$scratch/w.wpd")" -lt 65536 ]; then
        { dd if="$scratch/w.wpd" bs=1 skip=4 count=4 status=none; tail -c +17 "$scratch/w.wpd"; } \
            >"$out/wp6_reader/written-$(basename "$stream")"
    fi
done
# The packets of every WordPerfect document above, as wp6_packets_fuzz takes them: a count
# byte, then per packet its type (as the target maps it), flags, length and bytes; then the
# first 4 KB of the document area.
python3 - "$out/wp6_reader" "$out/wp6_packets" <<'PY'
import os, struct, sys
src, dst = sys.argv[1], sys.argv[2]
types = [0x08, 0x09, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x11, 0x12, 0x17, 0x18, 0x1B, 0x20, 0x22, 0x25,
         0x30, 0x31, 0x40, 0x41, 0x42, 0x43, 0x44, 0x55, 0x61, 0x66, 0x6F, 0x70]
for name in sorted(os.listdir(src)):
    seed = open(os.path.join(src, name), 'rb').read()
    if len(seed) < 4:
        continue
    doc = b'\xffWPC' + seed[:4] + b'\x01\x0a\x02\x01\x00\x00\x10\x00' + seed[4:]
    body_at = struct.unpack_from('<I', doc, 4)[0]
    if len(doc) < 30 or doc[16] != 2:
        continue
    count = struct.unpack_from('<H', doc, 18)[0]
    packets = []
    for i in range(1, count):
        at = 16 + 14 * i
        if at + 14 > len(doc):
            break
        flags, kind = doc[at], doc[at + 1]
        size, offset = struct.unpack_from('<II', doc, at + 6)
        data = doc[offset:offset + min(size, 65535)]
        packets.append((kind, flags, data))
    if not packets:
        continue
    for first in range(0, len(packets), 16):
        part = packets[first:first + 16]
        out = bytes([len(part) - 1])
        for kind, flags, data in part:
            code = types.index(kind) if kind in types else 0x80 | kind
            out += bytes([code, flags]) + struct.pack('<H', len(data)) + data
        out += doc[body_at:body_at + 4096]
        with open(os.path.join(dst, '%s-%d' % (name, first // 16)), 'wb') as f:
            f.write(out)
PY

python3 - "$out/vlirtf" <<'PY'
import os, sys
out = sys.argv[1]
head = rb"{\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\fswiss Arial;}{\f1\fmodern Courier New;}}"
bodies = {
    "mail-attributes": head + rb"\pard Dear {\b team},\par {\i see {\ul the} \strike old\strike0} "
                       rb"{\super 2} and {\sub x}\par\pard\b bold on\par still bold\b0\par}",
    "mail-breaks": head + rb"\pard one\line two\tab three\~four\emdash five\par\sect six\page seven}",
    "mail-around": head + rb"{\header head\par}{\footer foot\par}\pard body{\footnote\pard note}"
                   rb" text{\*\bkmkstart m}x{\*\bkmkend m}\par}",
    "mail-characters": head + rb"\pard caf\'e9 \u8364? \u-3913? {\f1\fcharset238 \'b9}"
                       rb"{\fcharset2 \'61}\par}",
    "mail-pandoc": rb"{\rtf1\ansi\deff0{\fonttbl{\f0 \fswiss Helvetica;}{\f1 \fmodern Courier;}}"
                   rb"{\colortbl;\red255\green0\blue0;}\widowctrl\hyphauto"
                   rb"{\pard \ql \f0 \sa180 \li0 \fi0 The {\b quarterly} report\par}"
                   rb"{\pard \ql \f0 \sa180 \li360 \fi-360 \bullet \tx360\tab item\par}}",
    "mail-cut": head + rb"\pard cut {\b short",
    "mail-table": head + rb"\trowd\cellx2000\cellx4000\pard\intbl a\cell b\cell\row\pard after\par}",
}
for name, data in bodies.items():
    with open(os.path.join(out, name + ".rtf"), "wb") as f:
        f.write(data)
PY


# Compressed RTF values and messages for the transport's send path.
mkdir -p "$out/mapi_rtf" "$out/mapi_submit"
python3 - "$out" <<'PY'
import os, struct, sys
out = sys.argv[1]
table = []
for i in range(256):
    c = i
    for _ in range(8):
        c = 0xEDB88320 ^ (c >> 1) if c & 1 else c >> 1
    table.append(c)
def crc(data):
    x = 0
    for b in data:
        x = table[(x ^ b) & 0xFF] ^ (x >> 8)
    return x
def lzfu(items, raw_size):
    # items: bytes literals or (offset, length) references; the end marker follows.
    body, control, group = bytearray(), 0, bytearray()
    pos = 207 + raw_size
    items = list(items) + [((pos % 4096), 2)]
    for index, item in enumerate(items):
        bit = index % 8
        if isinstance(item, tuple):
            control |= 1 << bit
            word = (item[0] << 4) | (item[1] - 2)
            group += bytes([word >> 8, word & 0xFF])
        else:
            group.append(item)
        if bit == 7 or index == len(items) - 1:
            body.append(control)
            body += group
            control, group = 0, bytearray()
    return struct.pack("<IIII", len(body) + 12, raw_size, 0x75465A4C, crc(bytes(body))) + bytes(body)
raw = b"{\\rtf1\\ansi hello}"
seeds = {
    "mela": struct.pack("<IIII", len(raw) + 12, len(raw), 0x414C454D, 0) + raw,
    "literals": lzfu(list(raw), len(raw)),
    # "{\\rtf1" from the preamble's first bytes, then literals.
    "reference": lzfu([(0, 6)] + list(b" x}"), 9),
}
for name, data in seeds.items():
    with open(os.path.join(out, "mapi_rtf", name), "wb") as f:
        f.write(data)
# Property count, then per property a tag pick, a type pick, a length and the bytes; then the
# row count and per row its values and a byte choosing a product recipient.
def prop(tag, kind, data):
    return bytes([tag, kind, len(data)]) + data
message = bytes([2]) + prop(0, 3, b"Subject") + prop(1, 1, b"\x01\x00\x00\x00")
row = bytes([3]) + prop(0, 3, b"Bob Roe") + prop(2, 3, b"CN=Bob Roe/O=Acme") + prop(3, 1, b"\x01") + b"\x00"
seeds = {"one-recipient": message + bytes([1]) + row,
         "no-recipient": message + bytes([0]),
         "errors": bytes([3]) + prop(6, 0, b"") + prop(4, 4, b"\x02\x00\x00\x00\x20\x00\x00\x00") + prop(7, 4, b"LZFu") + bytes([2]) + row + row}
for name, data in seeds.items():
    with open(os.path.join(out, "mapi_submit", name), "wb") as f:
        f.write(data)
PY

# The X.PC targets: session messages, name messages, network control blocks, port parameters
# and dial requests, built from their wire layouts (16- and 32-bit values little-endian).
mkdir -p "$out/xpc_session" "$out/xpc_name" "$out/xpc_ncc" "$out/xpc_params" "$out/xpc_dial"
python3 - "$out" <<'PY'
import os, struct, sys
out = sys.argv[1]
def save(target, name, data):
    with open(os.path.join(out, target, name), "wb") as f:
        f.write(data)

# xpc_session: a mode byte (1 product), then items: 0x80|flags and a room byte queue a receive
# buffer (0x40: a lying length); any other control byte n sends a data frame of n & 0x3F + 1
# bytes (its first byte the frame's code).
def receive(room, lying=False): return bytes([0xC0 if lying else 0x80, room - 1])
def frame(body): return bytes([len(body) - 1]) + body
def message(kind, text): return struct.pack("<HB", len(text), kind) + text
hello = message(1, b"hello, world")
save("xpc_session", "product-one", b"\x01" + receive(64) + frame(b"\x00" + hello))
save("xpc_session", "product-split", b"\x01" + receive(64) + frame(b"\x00" + hello[:2])
     + frame(b"\x00" + hello[2:7]) + frame(b"\x00" + hello[7:]))
save("xpc_session", "product-two", b"\x01" + receive(40) + receive(40)
     + frame(b"\x00" + message(1, b"first") + message(2, b"second")))
save("xpc_session", "product-long", b"\x01" + receive(8) + frame(b"\x00" + message(1, b"x" * 50)))
save("xpc_session", "product-lying", b"\x01" + receive(16, True) + frame(b"\x00" + struct.pack("<HB", 0xFFFF, 1) + b"abc"))
save("xpc_session", "raw", b"\x00" + receive(32) + frame(b"\x00raw bytes of a line") + receive(4))
save("xpc_session", "raw-first", b"\x00" + frame(b"\x00early") + receive(100))

# xpc_name: items of a control byte (function pick in the low 3 bits: 2 listen, 3 call,
# 6 send, 7 receive, 9; 0x08 status 0xA02; 0x10 a lying length; 0x20 time passes), a u16
# length and the message.
def item(ctl, body): return bytes([ctl]) + struct.pack("<H", len(body)) + body
def identity(version, name=b"SRVA", full=b"SRVA/Acme", mask=0x22, pending=0):
    m = bytearray(185)
    m[2] = version
    struct.pack_into("<HH", m, 4, 1, 10)
    m[24:24 + len(name)] = name
    struct.pack_into("<I", m, 40, mask)
    m[104:104 + len(full)] = full
    m[184] = pending
    return bytes(m)
def hello_msg(mask, seconds=900, seq=1): return b"\x03" + struct.pack("<IH", mask, seconds) + bytes([seq]) * 4
RCV, SEND, LISTEN, CALL = 3, 2, 0, 1
for version in (0, 1, 3, 4, 6, 7):
    save("xpc_name", "identity-v%d" % version, item(LISTEN, b"") + item(RCV, identity(version, pending=1)))
save("xpc_name", "exchange", item(CALL, b"") + item(RCV, identity(7)) + item(SEND, b"")
     + item(RCV, b"\x04\x00SRVA/Acme\x00") + item(RCV, b"\x02\x00\x00\x00\x00")
     + item(RCV | 0x20, hello_msg(0x2A)) + item(RCV, b"\x01\x00\x00"))
save("xpc_name", "identity-short", item(RCV, identity(7)[:30]))
save("xpc_name", "name-unended", item(RCV, identity(6)) + item(RCV, b"\x04\x00" + b"N" * 300))
save("xpc_name", "lying", item(RCV | 0x10, identity(7)) + item(RCV | 0x08, hello_msg(1)))
save("xpc_name", "silent", item(LISTEN, b"") + item(RCV | 0x20, hello_msg(3)) + item(0x27, b"") + item(0x27, b""))

# xpc_ncc: items of a control byte (session pick in the low 2 bits: none, character-mode,
# product, stray; 0x04 made by the driver; 0x08 with 0x10 the current call id; 0x80 a data
# length of three times the third byte), a room byte, that byte, and the block.
def ncc(ctl, command, capacity=64, length=0, call=0, session=0, room=40, data=b""):
    block = struct.pack("<HHIIIHH", 0, command, call, session, 0, capacity, length) + data
    block = (block + bytes(room))[:room]
    return bytes([ctl, room, len(data) // 3]) + block
for command in range(0, 8):
    save("xpc_ncc", "command-%d" % command, ncc(0, command) + ncc(1, command) + ncc(2, command))
save("xpc_ncc", "access-then-hangup", ncc(0, 1) + ncc(0x19, 2) + ncc(0x1A, 3, data=b"5552\x00", room=60))
save("xpc_ncc", "lengths", ncc(0x80, 1, capacity=8, length=200, data=b"x" * 30) + ncc(1, 1, capacity=0xFFFF, length=0xFFFF, room=20))
save("xpc_ncc", "short", ncc(0, 1, room=3) + ncc(3, 2, room=0))

# xpc_params: count, payload size pick (below 0xF0 the whole payload, else 0 to 15 bytes),
# then the texts, each ended by a NUL (parameter 0 is the port's name).
def params(texts, count=None, room=0):
    return bytes([len(texts) if count is None else count, room]) + b"".join(t + b"\x00" for t in texts)
base = [b"COM1", b"1", b"0", b"2000", b"0", b"4096", b"19200", b"0x21", b"m.mdm", b"60", b"15", b"c.scr"]
def with_(index, value):
    t = list(base); t[index] = value; return t
save("xpc_params", "whole", params(base))
save("xpc_params", "second-file", params(with_(8, b"n.mdm#2")))
save("xpc_params", "six", params(base[:6]))
save("xpc_params", "nine-auto", params(with_(8, b"")[:9]))
for name, value in (("climb", b"../up.mdm"), ("absolute", b"/etc/passwd"), ("dot", b".."),
                    ("missing", b"x.mdm"), ("bad", b"bad.mdm"), ("spaces", b"  m.mdm  ")):
    save("xpc_params", "modem-" + name, params(with_(8, value)))
for name, value in (("climb", b"../up.scr"), ("bad", b"bad.scr"), ("missing", b"nothing.scr")):
    save("xpc_params", "script-" + name, params(with_(11, value)))
save("xpc_params", "minutes", params(with_(10, b"715828")) )
save("xpc_params", "negative", params(with_(10, b"-5")[:11] ))
save("xpc_params", "waits", params(with_(9, b"2")) + b"")
save("xpc_params", "eighteen", params(base + [b"1"] * 6, count=18))
save("xpc_params", "count-above", params(base[:4], count=12))
save("xpc_params", "cut", params(base, room=0xF0 + 10))

# xpc_dial: function pick (low 2 bits: 1, 11, 13, 1; 0x04 the call script "call.scr"), payload
# size pick (0x80 + n: 676 + n bytes, else a short payload), then the payload: dial wait, idle
# and last-session hang-up seconds at 20, 22 and 24, the number at 28, the remote name at 156,
# the appended text at 412 and a call script name at 540.
def dial(number, pick=0, remote=b"", appended=b"", wait=0, idle=0, last=0, size=0x80, script=b""):
    p = bytearray(676)
    struct.pack_into("<HHH", p, 20, wait, idle, last)
    p[28:28 + len(number)] = number
    p[156:156 + len(remote)] = remote
    p[412:412 + len(appended)] = appended
    p[540:540 + len(script)] = script
    return bytes([pick, size]) + bytes(p)
save("xpc_dial", "plain", dial(b"5552"))
save("xpc_dial", "script", dial(b"5552", pick=4, remote=b"SRVB"))
save("xpc_dial", "dial-chars", dial(b"T9,W(555) 2-12*#P!@+.", appended=b";"))
save("xpc_dial", "injected", dial(b"5552\rATH"))
save("xpc_dial", "appended-control", dial(b"5552", appended=b"\x1b+++"))
save("xpc_dial", "remote-unended", dial(b"5552", remote=b"R" * 256))
save("xpc_dial", "number-unended", dial(b"5" * 127 + b"9" * 200))
save("xpc_dial", "times", dial(b"5552", wait=0xFFFF, idle=0xFFFF, last=0x8000))
save("xpc_dial", "answer", dial(b"", pick=1))
save("xpc_dial", "ready", dial(b"", pick=2))
save("xpc_dial", "short", dial(b"5552", size=100))
save("xpc_dial", "call-script-climb", dial(b"5552", script=b"../call.scr\rARG"))
PY

for dir in rtf_reader rtf_writer records ole cfb tarnly_reader wp6_reader spell_dict spell_userdict w6_reader w6_sprm skdr skdr_events excel excel_formula excel_format sap_datagram sap_request tarnly_writer spell_verify w6_writer wp6_writer wp6_packets vlirtf mapi_rtf mapi_submit w6_readback \
           xpc_session xpc_name xpc_ncc xpc_params xpc_dial; do
    printf '%-11s %4d seeds\n' "$dir" "$(find "$out/$dir" -type f | wc -l)"
done
