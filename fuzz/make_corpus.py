#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/ from the test fixtures.

    python3 fuzz/make_corpus.py [ORVENDAL_CLI]

ORVENDAL_CLI (an orvendal-cli of any build) compiles the device images that seed the dump
target; without it those seeds are left as they are."""
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(ROOT, "tests", "data")
OUT = os.path.join(ROOT, "fuzz", "corpus")
SEPARATOR = b"\n--next--\n"  # fuzz_documents.cpp: kSeparator
IMAGE_TYPES = [1, 2, 3, 4, 1001, 1003]  # fuzz_documents.cpp / fuzz_dump.cpp: the selector
WINDOW_TYPES = [1, 2, 3, 4, 8, 10, 11, 12, 13, 1011]  # fuzz_documents.cpp: selector bits 3..


def write(target, name, data):
    folder = os.path.join(OUT, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def read(*parts):
    with open(os.path.join(DATA, *parts), "rb") as f:
        return f.read()


def language_file():
    with open(os.path.join(ROOT, "resources", "LANGUAGE", "Italiano.lng"), "rb") as f:
        italiano = f.read()
    # A few lines of the shipped file, in every encoding the reader accepts.
    lines = b"\r\n".join(italiano.split(b"\r\n")[:12]) + b"\r\n"
    text = lines[3:].decode("utf-8")
    write("language_file", "utf8_bom_crlf.lng", lines)
    write("language_file", "utf8_lf.lng", lines[3:].replace(b"\r\n", b"\n"))
    write("language_file", "utf8_cr.lng", lines[3:].replace(b"\r\n", b"\r"))
    write("language_file", "utf16le_bom.lng", b"\xff\xfe" + text.encode("utf-16-le"))
    write("language_file", "utf16be_bom.lng", b"\xfe\xff" + text.encode("utf-16-be"))
    write("language_file", "cp1252.lng", "STR5 = caf\u00e9 \u20ac\r\nSTR6 = na\u00efve\r\n".encode("cp1252"))
    write("language_file", "pilcrow_remark.lng",
          "STR7 = \u00b6  blanks kept \u00b6 /#/ remark\nSTR8=x\nSTR 9 = y\nSTR1899 = last\n"
          "STR1900 = outside\nSTR-1 = negative\nSTR0x10 = hex\n".encode("utf-8"))
    write("language_file", "broken_utf16.lng", b"\xff\xfe\x00\xd8A\x00")


def formats():
    seeds = ["1.1.1", "15.15.255", "0.0.0", "1.5", "31/7/255", "31/2047", "0/0/0", "1/2/3/4",
             "65535", "0x7FFFFFFF", "-0x80000000", "$FF", "x1f", " 12", "+7", "-2147483648",
             "2147483648", "1,5", "0.5", "-1e-45", "3.4e38", "3.5e38", "1e", ".5", "5.",
             " 1 . 2 . 3 ", "1./2", "Write", "read", "Swap All", "float16 to int", "urgent"]
    for i, s in enumerate(seeds):
        write("formats", "seed_%02d" % i, s.encode("utf-8"))


def documents():
    configs = os.path.join(DATA, "configs")

    def doc(folder, name):
        path = os.path.join(configs, folder, name)
        return open(path, "rb").read() if os.path.exists(path) else b""

    for folder, type_ in [("type4_custom", 4), ("type4_invalid", 4), ("type1_custom", 1),
                          ("type2_custom", 2), ("type3_custom", 3), ("malformed_pargen", 4),
                          ("root_only", 1003)]:
        modbus = doc(folder, "ModbusM_SetAccess.xml") or doc(folder, "ModbusTCPM_SetAccess.xml")
        selector = bytes([IMAGE_TYPES.index(type_)])
        data = selector + doc(folder, "ParGen.xml") + SEPARATOR + doc(folder, "KNX_SetAccess.xml")
        if modbus:
            data += SEPARATOR + modbus
        write("documents", folder, data)
    for name in ["examples.xml", "stops_at_object_3.xml", "defaults.xml", "no_knx_in_write.xml",
                 "malformed.xml"]:
        write("documents", "knx_" + name, b"\x03" + SEPARATOR + read("knx", name))
    # Data areas read from ParGen.xml at the limits of the integers (KNX window types 11 and 12):
    # the KNX check computed the last position in 32 bits and overflowed.
    row = (b'<row Enable="Y" Source_Address="1.1.1" Destination_Address="1/1/1" APCI="%s" '
           b'Priority="Low" Format="None" MultiplicationFactor="" Extended="N" ReTest="N" '
           b'On_Command="N" On_Change="N" On_Timer="N" Poll_Time="" Position="0" Bit_Mode="No" '
           b'Length="1" TimeOut="0" Mnemonic="m"/>')
    for name, window_type, pargen, apci in [
            ("dmx_channels_at_the_limit", 11,
             b"<Par_Gen><DMX_DMX>0</DMX_DMX><DMX_Num_Channels>-2147483648</DMX_Num_Channels>"
             b"</Par_Gen>", b"Read"),
            ("profinet_areas_at_the_limit", 12,
             b"<Par_Gen><PROFINET_NB_IN>-2147483648</PROFINET_NB_IN>"
             b"<PROFINET_NB_OUT>2147483647</PROFINET_NB_OUT></Par_Gen>", b"Write")]:
        selector = bytes([WINDOW_TYPES.index(window_type) << 3 | IMAGE_TYPES.index(4)])
        knx = b"<r><KNX_in_Write>" + row % apci + b"</KNX_in_Write></r>"
        write("documents", name, selector + pargen + SEPARATOR + knx)
    for name, type_ in [("rtu_sample.xml", 1), ("tcp_sample.xml", 3)]:
        selector = bytes([IMAGE_TYPES.index(type_)])
        write("documents", "modbus_" + name, selector + SEPARATOR + SEPARATOR + read("modbus", name))
    # Processing instructions and a DOCTYPE before the root and inside a value: the first node is
    # the root, and a value with anything but one text is missing.
    pargen = b"<!DOCTYPE Par_Gen><Par_Gen><KNX_ID_DEV><?orv x?>2.2.2</KNX_ID_DEV></Par_Gen>"
    knx = b"<?orv x?>" + read("knx", "examples.xml")
    modbus = read("modbus", "rtu_sample.xml").replace(b"<Modbus_Read>", b"<?Modbus_Read x?><Modbus_Read>", 1)
    write("documents", "processing_instructions",
          bytes([IMAGE_TYPES.index(1)]) + pargen + SEPARATOR + knx + SEPARATOR + modbus)


def dump(cli):
    configs = os.path.join(DATA, "configs")
    for folder, type_ in [("type4_custom", 4), ("type1_custom", 1), ("type3_custom", 3),
                          ("type2_custom", 2)]:
        with tempfile.TemporaryDirectory() as tmp:
            image = os.path.join(tmp, "bank.bin")
            subprocess.run([cli, "compile", os.path.join(configs, folder), "--product-type",
                            str(type_), "--decimal-separator", ".", "-o", image], check=True,
                           stdout=subprocess.DEVNULL)
            data = open(image, "rb").read()
        index = IMAGE_TYPES.index(type_)
        write("dump", folder + "_text", bytes([index]) + data)
        write("dump", folder + "_json", bytes([0x80 | index]) + data)
        if type_ == 4:
            # fuzz_dump.cpp: bit 6 of the selector, a file name of any encoding follows.
            names = [("latin1_name", b"Stra\xdfe.bin"), ("cut_utf8_name", b"x\xe2\x82.bin"),
                     ("utf8_name", "Anlage-\u00fc.bin".encode("utf-8"))]
            for seed, name in names:
                write("dump", folder + "_json_" + seed,
                      bytes([0xC0 | index, len(name)]) + name + data)
    write("dump", "short", b"\x83" + b"\x00" * 100)


def ets_import():
    header = (b'"Group name";"Address";"Central";"Unfiltered";"Description";"DatapointType";'
              b'"Security"\r\n')
    write("ets_import", "csv_11_semicolon.csv", header +
          b'"Lighting";"1/-/-";"";"";"";"";"Auto"\r\n"Ground floor";"1/2/-";"";"";"";"";"Auto"\r\n'
          b'"Hall";"1/2/3";"";"";"a; b";"DPST-1-1";"Auto"\r\n"Temp";"1/2/4";"";"";"";"DPT-9";"On"\r\n'
          b'"Again";"1/2/3";"";"";"";"DPST-5-1";"Auto"\r\n"Bad";"1/8/1";"";"";"";"";"Auto"\r\n')
    write("ets_import", "csv_31_tab.csv",
          b'"Heating"\t \t \t"2/-/-"\t""\t""\t""\t""\t"Auto"\n'
          b' \t \t"Valve"\t"2/1/10"\t""\t""\t"x\ny"\t"DPST-5-1"\t"Auto"\n')
    write("ets_import", "csv_free_cp1252.csv",
          b'"K\xfcche";"300";"";"";"";"DPT-14";"Auto"\r\n"Two";"1/515";"";"";"";"DPST-16-1";""\r\n')
    write("ets_import", "xml_export.xml",
          b'\xef\xbb\xbf<?xml version="1.0" encoding="utf-8"?>\r\n'
          b'<GroupAddress-Export xmlns="http://knx.org/xml/ga-export/01">'
          b'<GroupRange Name="Site" RangeStart="1" RangeEnd="5000"><GroupAddress Name="A" Address="10" DPTs="DPST-1-5" />'
          b'<GroupRange Name="Hall"><GroupAddress Name="B" Address="321" DPTs="DPST-1-1, DPST-285-1" />'
          b'</GroupRange></GroupRange></GroupAddress-Export>\r\n')


def decompile(cli):
    configs = os.path.join(DATA, "configs")
    for folder, type_ in [("type4_custom", 4), ("type1_custom", 1), ("type3_custom", 1003),
                          ("type2_custom", 2)]:
        with tempfile.TemporaryDirectory() as tmp:
            image = os.path.join(tmp, "bank.bin")
            subprocess.run([cli, "compile", os.path.join(configs, folder), "--product-type",
                            str(type_), "-o", image], check=True, stdout=subprocess.DEVNULL)
            data = open(image, "rb").read()
        index = IMAGE_TYPES.index(type_)
        # fuzz_decompile.cpp: bit 7 forces, bit 6 fits the bytes to the type and sets the sum.
        write("decompile", folder, bytes([index]) + data)
        write("decompile", folder + "_forced", bytes([0x80 | index]) + data[:-7])
        write("decompile", folder + "_fitted", bytes([0x40 | index]) + data[:3000])
    write("decompile", "short", b"\x83" + b"\x00" * 100)


def frame(service, body):
    return bytes([6, 0x10, service >> 8, service & 0xFF, 0, 6 + len(body)]) + body


def cemi(code, tpdu, info=b""):
    return bytes([code, len(info)]) + info + bytes([0xBC, 0xE0, 0x11, 0x01, 0x0A, 0x03,
                                                     len(tpdu) - 1]) + tpdu


def knxnet():
    hpai = bytes([8, 1, 127, 0, 0, 1, 0xC3, 0x50])
    write("knxnet", "connect_request", frame(0x0205, hpai + hpai + bytes([4, 4, 2, 0])))
    write("knxnet", "connect_response", frame(0x0206, bytes([1, 0]) + hpai + bytes([4, 4, 0, 2])))
    write("knxnet", "connect_refused", frame(0x0206, bytes([0, 0x24])))
    write("knxnet", "state_request", frame(0x0207, bytes([1, 0]) + hpai))
    write("knxnet", "state_response", frame(0x0208, bytes([1, 0x21])))
    write("knxnet", "disconnect_request", frame(0x0209, bytes([1, 0]) + hpai))
    write("knxnet", "disconnect_response", frame(0x020A, bytes([1, 0])))
    write("knxnet", "tunnel_ack", frame(0x0421, bytes([4, 1, 7, 0])))
    write("knxnet", "tunnel_bit", frame(0x0420, bytes([4, 1, 0, 0]) + cemi(0x29, bytes([0, 0x81]))))
    write("knxnet", "tunnel_float", frame(0x0420, bytes([4, 1, 1, 0]) + cemi(0x11, bytes([0, 0x80, 0x0C, 0x33]))))
    write("knxnet", "tunnel_read_info", frame(0x0420, bytes([4, 1, 2, 0]) +
                                              cemi(0x2E, bytes([0, 0]), bytes([3, 2, 0x12, 0x34]))))
    write("knxnet", "routing_text", frame(0x0530, cemi(0x29, bytes([0, 0x80]) + b"KNX is OK\0\0\0\0\0")))
    write("knxnet", "lengths_disagree", frame(0x0530, cemi(0x29, bytes([0, 0x80, 1])))[:-1])


def dpt():
    # fuzz_dpt.cpp: the first byte picks the type (an index into the known types, or with the top
    # bit a main type alone: 0x80 | index into its list of main types).
    write("dpt", "bit", bytes([0x80, 1]))
    write("dpt", "float16", bytes([0x88, 0x0C, 0x33]))
    write("dpt", "float16_invalid", bytes([0x88, 0x7F, 0xFF]))
    write("dpt", "float16_text", bytes([0x88]) + b"21.5")
    write("dpt", "float32", bytes([0x8D, 0x41, 0xAC, 0, 0]))
    write("dpt", "time", bytes([0x89, 0x2C, 0x22, 0x38]))
    write("dpt", "date", bytes([0x8A, 13, 12, 26]))
    write("dpt", "text14", bytes([0x8F]) + b"KNX is OK" + bytes(5))
    write("dpt", "datetime", bytes([0x92, 126, 12, 13, 0xEC, 34, 56, 0x20, 0]))
    write("dpt", "rgb", bytes([0x94, 0xFF, 0x80, 0]))
    write("dpt", "rgb_text", bytes([0x94]) + b"#FF8000")
    for i in range(0, 128, 9):
        write("dpt", "known_%03d" % i, bytes([i, 0x12, 0x34]))
        write("dpt", "known_%03d_text" % i, bytes([i]) + b"1")


if __name__ == "__main__":
    knxnet()
    dpt()
    ets_import()
    language_file()
    formats()
    documents()
    if len(sys.argv) > 1:
        dump(sys.argv[1])
        decompile(sys.argv[1])
