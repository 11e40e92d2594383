! A Fortran host: defines the host blocks itself, links libtobrix.so and calls its routines.
program fortran_host
  use, intrinsic :: iso_c_binding
  use host_blocks
  use tobrix
  implicit none
  integer :: failures = 0

  call check_vaq003()
  call check_store2()

  if (failures > 0) then
    print '(a,i0,a)', 'fortran host: ', failures, ' check(s) failed'
    error stop 1
  end if
  print '(a)', 'fortran host: all checks passed'

contains

  subroutine expect(ok, what)
    logical, intent(in) :: ok
    character(len=*), intent(in) :: what
    if (.not. ok) then
      failures = failures + 1
      print '(a,a)', 'FAILED: ', what
    end if
  end subroutine

  subroutine check_vaq003()
    integer(c_int64_t) :: s, k
    real(c_double) :: m
    m = 1.0d35
    rglob(0) = transfer(m, 0_c_int64_t)
    ncomp(0) = 3
    ipoff1(438) = 100
    ipoff1(448) = 200
    do k = 0, 2
      call put(100 + k, 10.0d0 + k)
    end do
    ! Two data sets of 2N words: missing, given, -M; given, given, missing.
    call put(200_c_int64_t, m)
    call put(202_c_int64_t, 0.5d0)
    call put(204_c_int64_t, -m)
    call put(206_c_int64_t, 0.25d0)
    call put(208_c_int64_t, 0.75d0)
    call put(210_c_int64_t, m)
    call put(201_c_int64_t, m)
    s = 2
    call tobrix_vaq003(s)
    call expect(get(200_c_int64_t) == 10.0d0, 'VAQ003 fills component 0 of data set 1')
    call expect(get(202_c_int64_t) == 0.5d0, 'VAQ003 keeps a given value')
    call expect(get(204_c_int64_t) == 12.0d0, 'VAQ003 treats -M as missing')
    call expect(get(210_c_int64_t) == 12.0d0, 'VAQ003 fills component 2 of data set 2')
    call expect(get(201_c_int64_t) == m, 'VAQ003 leaves the second word alone')
    call expect(s == 2, 'VAQ003 leaves S alone')
  end subroutine

  subroutine check_store2()
    integer(c_int64_t) :: mode, i, j, k, pos, nm, nc, na, r1, r2, r3
    nm = 2; nc = 2; na = 2; r1 = 8; r2 = 8; r3 = 4
    mode = 4; i = 2; j = 1; k = 2
    call tobrix_store2(mode, i, j, k, pos, nm, nc, na, r1, r2, r3)
    call expect(pos == 6, 'STORE2 mode 4')
    mode = 3; i = 1; j = 2; k = 2
    call tobrix_store2(mode, i, j, k, pos, nm, nc, na, r1, r2, r3)
    call expect(pos == 14, 'STORE2 mode 3')
    mode = 1; i = 1; j = 2; k = 2
    call tobrix_store2(mode, i, j, k, pos, nm, nc, na, r1, r2, r3)
    call expect(pos == 23, 'STORE2 mode 1')
  end subroutine

end program fortran_host
