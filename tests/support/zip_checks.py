"""Checks of ZIP archives with independent readers: Python's zipfile and Info-ZIP's "unzip -t".

As a module: `describe(path)` (what zipfile finds), `unzip_test(path)` and
`fixed_field_differences(entry)` (the header fields every archive of ours fixes). As a script
(`zip_checks.py ARCHIVE`), as the C++ tests run it: prints `describe(ARCHIVE)` as one JSON object.
"""
import hashlib
import json
import struct
import subprocess
import sys
import zipfile

# What every entry of our archives has, in the central directory and in its local header:
# deflate, 1980-01-01 00:00, made on Unix by version 4.5, a regular file with mode rw-r--r--,
# no flags, no comment, no local extra field.
FIXED_ENTRY_FIELDS = {
    "compress_type": 8,
    "date_time": [1980, 1, 1, 0, 0, 0],
    "create_system": 3,
    "create_version": 45,
    "extract_version": 20,
    "flag_bits": 0,
    "internal_attr": 0,
    "external_attr": 0x81A40000,
    "entry_comment": "",
}
FIXED_LOCAL_FIELDS = {"signature": 0x04034B50, "version_needed": 20, "flags": 0, "method": 8, "time": 0,
                      "date": 0x21, "extra_length": 0}


def describe(path):
    """Every entry's header fields as the central directory and the local header give them, the
    SHA-256 of its content and its fixed_field_differences, and the archive's end records."""
    with open(path, "rb") as f:
        raw = f.read()
    out = {"entries": [], "size": len(raw)}
    with zipfile.ZipFile(path) as archive:
        out["testzip"] = archive.testzip()
        out["comment"] = archive.comment.hex()
        for info in archive.infolist():
            local = raw[info.header_offset:info.header_offset + 30]
            (sig, need, flags, method, mtime, mdate, crc, csize, usize, nlen, xlen) = struct.unpack("<IHHHHHIIIHH", local)
            data = archive.read(info)
            out["entries"].append({
                "name": info.filename,
                "compress_type": info.compress_type,
                "date_time": list(info.date_time),
                "create_system": info.create_system,
                "create_version": info.create_version,
                "extract_version": info.extract_version,
                "flag_bits": info.flag_bits,
                "internal_attr": info.internal_attr,
                "external_attr": info.external_attr,
                "extra": info.extra.hex(),
                "entry_comment": info.comment.hex(),
                "crc": info.CRC,
                "file_size": info.file_size,
                "compress_size": info.compress_size,
                "header_offset": info.header_offset,
                "sha256": hashlib.sha256(data).hexdigest(),
                "local": {"signature": sig, "version_needed": need, "flags": flags, "method": method,
                          "time": mtime, "date": mdate, "crc": crc, "compressed": csize,
                          "uncompressed": usize,
                          "name": raw[info.header_offset + 30:info.header_offset + 30 + nlen].decode("ascii"),
                          "extra_length": xlen},
            })
            out["entries"][-1]["fixed_field_differences"] = fixed_field_differences(out["entries"][-1])
    out["zip64_end_record"] = len(raw) >= 42 and struct.unpack("<I", raw[-42:-38])[0] == 0x07064B50
    return out


def fixed_field_differences(entry):
    """{field: (found, expected)} for each fixed header field of a described entry that differs,
    and for each local header field that disagrees with the central directory; {} when none."""
    found = {}
    for key, expected in FIXED_ENTRY_FIELDS.items():
        if entry[key] != expected:
            found[key] = (entry[key], expected)
    local = entry["local"]
    agreeing = {**FIXED_LOCAL_FIELDS, "crc": entry["crc"], "compressed": entry["compress_size"],
                "uncompressed": entry["file_size"], "name": entry["name"]}
    for key, expected in agreeing.items():
        if local[key] != expected:
            found["local " + key] = (local[key], expected)
    return found


def unzip_test(path):
    """(exit code, output) of "unzip -tq" on the archive; 0 when every entry tests fine."""
    tested = subprocess.run(["unzip", "-tq", path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return tested.returncode, tested.stdout


if __name__ == "__main__":
    print(json.dumps(describe(sys.argv[1])))
