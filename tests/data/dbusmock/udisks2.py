'''udisks2 as the tests need it, a python-dbusmock template: the manager's
ResolveDevice, the object manager's GetManagedObjects, one
org.freedesktop.UDisks2.Block object for each device file named in the
"blocks" parameter (with a Filesystem where it has "mountPoints"), and one
org.freedesktop.UDisks2.Drive object for each drive named in "drives".
Every call of Filesystem.Unmount and Drive.PowerOff is written to the log as
a line "call OBJECT METHOD".

Parameters:
  {"blocks": {"/dev/sdb1": {"IdUUID": "1A2B-3C4D", "IdLabel": "Backup",
                            "drive": "sdb", "mountPoints": ["/media/u/E"],
                            "busy": "", "refuse": ""}},
   "drives": {"sdb": {"Vendor": "SanDisk", "Model": "Extreme",
                      "CanPowerOff": true, "refuse": ""}}}
A block's "busy" or "refuse" text makes its Unmount fail with
Error.DeviceBusy or Error.Failed and that text; a drive's "refuse" its
PowerOff. A block's object is named after the device file's last name.
'''

import os
import re

import dbus

from dbusmock import mockobject

BUS_NAME = 'org.freedesktop.UDisks2'
MAIN_OBJ = '/org/freedesktop/UDisks2/Manager'
MAIN_IFACE = 'org.freedesktop.UDisks2.Manager'
SYSTEM_BUS = True

ROOT = '/org/freedesktop/UDisks2'
BLOCK_IFACE = 'org.freedesktop.UDisks2.Block'
FILESYSTEM_IFACE = 'org.freedesktop.UDisks2.Filesystem'
DRIVE_IFACE = 'org.freedesktop.UDisks2.Drive'
ERROR = 'org.freedesktop.UDisks2.Error.'


def byte_string(text):
    return dbus.ByteArray(text.encode() + b'\0')


def object_name(text):
    return re.sub('[^A-Za-z0-9_]', '_', text)


def failing(error, text):
    if not text:
        return ''
    return f'raise dbus.exceptions.DBusException({text!r}, name={ERROR + error!r})\n'


def add_drives(mock, drives):
    for name, drive in sorted(drives.items()):
        path = f'{ROOT}/drives/{object_name(name)}'
        mock.AddObject(path, DRIVE_IFACE, {
            'Vendor': drive.get('Vendor', ''),
            'Model': drive.get('Model', ''),
            'CanPowerOff': dbus.Boolean(drive.get('CanPowerOff', True)),
        }, [('PowerOff', 'a{sv}', '',
             f'self.log("call {path} PowerOff")\n' + failing('Failed', drive.get('refuse', '')))])


def add_filesystem(path, block):
    obj = mockobject.objects[path]
    obj.AddProperties(FILESYSTEM_IFACE, {'MountPoints': dbus.Array(
        [byte_string(p) for p in block['mountPoints']], signature='ay')})
    obj.AddMethod(FILESYSTEM_IFACE, 'Unmount', 'a{sv}', '',
                  f'self.log("call {path} Unmount")\n' +
                  failing('DeviceBusy', block.get('busy', '')) +
                  failing('Failed', block.get('refuse', '')) +
                  f'self.props[{FILESYSTEM_IFACE!r}]["MountPoints"] = '
                  'dbus.Array([], signature="ay")\n')


def load(mock, parameters):
    add_drives(mock, parameters.get('drives', {}))
    objects = {}
    blocks = parameters.get('blocks', {})
    for device in sorted(blocks):
        block = blocks[device]
        path = f'{ROOT}/block_devices/{object_name(os.path.basename(device))}'
        objects[device] = path
        drive = block.get('drive', '')
        mock.AddObject(path, BLOCK_IFACE, {
            'Device': byte_string(device),
            'PreferredDevice': byte_string(device),
            'Symlinks': dbus.Array([], signature='ay'),
            'Drive': dbus.ObjectPath(f'{ROOT}/drives/{object_name(drive)}' if drive else '/'),
            'IdUUID': block.get('IdUUID', ''),
            'IdLabel': block.get('IdLabel', ''),
        }, [])
        if 'mountPoints' in block:
            add_filesystem(path, block)
    mock.AddMethod(MAIN_IFACE, 'ResolveDevice', 'a{sv}a{sv}', 'ao',
                   'objects = %r\n'
                   'path = str(args[0].get("path", ""))\n'
                   'ret = [dbus.ObjectPath(objects[path])] if path in objects else []' % objects)
    # The object manager at udisks2's root lists every object below it.
    mock.AddObject(ROOT, 'org.freedesktop.DBus.ObjectManager', {}, [
        ('GetManagedObjects', '', 'a{oa{sa{sv}}}',
         f'ret = {{dbus.ObjectPath(k): objects[k].props for k in objects '
         f'if k.startswith({ROOT + "/"!r})}}')])
